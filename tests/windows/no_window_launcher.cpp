// Starts a program as services, scheduled tasks and CI runners do: with
// CREATE_NO_WINDOW, so that it has a console nobody can type at, and with
// standard input from a file. Standard output and error are this launcher's
// own. Exits with the program's exit status; a program that has not ended
// within the time limit is ended (status 124), since a process of its own
// console outlives whatever stops this launcher.
//
// Usage: velmor_no_window_launcher INPUT-FILE TIME-LIMIT-MS COMMAND-LINE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT-FILE TIME-LIMIT-MS COMMAND-LINE\n", argv[0]);
        return 125;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE input = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started)) {
        return fail("cannot start the program");
    }
    CloseHandle(started.hThread);
    if (WaitForSingleObject(started.hProcess, limit) != WAIT_OBJECT_0) {
        TerminateProcess(started.hProcess, 124);
        std::fprintf(stderr, "launcher: the program did not end by itself\n");
        return 124;
    }
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
}
