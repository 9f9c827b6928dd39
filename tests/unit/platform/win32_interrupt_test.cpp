// The console control handler of the Windows build, without a console
// opened: installed when the process starts, it cuts a part line off the
// guarded number file before an interrupt ends the process, whichever
// interrupt it is, and a log-off leaves the run going. Each run is a child
// process (a death test), as the interrupt ends it; the event comes as the
// system delivers one, on a new thread at kernel32's CtrlRoutine.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "number_file/os_file.hpp"
#include "process_start.hpp"

namespace velmor {
namespace {

using Routine = DWORD(WINAPI*)(void*);

Routine control_routine() {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel32 == nullptr ? nullptr : GetProcAddress(kernel32, "CtrlRoutine");
    // Through the one function type that every other converts to without a
    // warning.
    return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(found));
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Prepared as main() does it, with no console opened: a guarded file
// holding one whole line and the start of the next, and then the event.
[[noreturn]] void interrupt_a_capture(const std::filesystem::path& path, DWORD event) {
    // A parent may have started the tests with Ctrl+C ignored (a new
    // process group is); the handler must be asked all the same.
    SetConsoleCtrlHandler(nullptr, FALSE);
    prepare_process();
    const auto file = make_system_file();
    if (file->open(path.string().c_str())) {
        std::_Exit(10);
    }
    std::atomic<std::uint64_t> whole{4};
    file->guard(&whole);
    static constexpr unsigned char written[] = {'1', '2', '\r', '\n', '3'};
    if (file->write(written, sizeof written).count != sizeof written) {
        std::_Exit(11);
    }
    const HANDLE thread =
        CreateThread(nullptr, 0, control_routine(), reinterpret_cast<void*>(std::uintptr_t{event}), 0, nullptr);
    if (thread != nullptr) {
        WaitForSingleObject(thread, 10000);
    }
    // Still here: nothing ended the process.
    std::_Exit(0);
}

TEST(ConsoleInterrupt, CutsAPartLineOffBeforeTheProcessEnds) {
    if (control_routine() == nullptr) {
        GTEST_SKIP() << "kernel32 exports no CtrlRoutine";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        DWORD event;
    } events[] = {{"ctrl-c", CTRL_C_EVENT},
                  {"ctrl-break", CTRL_BREAK_EVENT},
                  {"close", CTRL_CLOSE_EVENT},
                  {"shut-down", CTRL_SHUTDOWN_EVENT}};
    for (const auto& e : events) {
        // The same name in the child, which runs the test again up to here.
        const auto path = std::filesystem::temp_directory_path() / (std::string("velmor-interrupt-") + e.name + ".txt");
        std::filesystem::remove(path);
        EXPECT_EXIT(interrupt_a_capture(path, e.event),
                    testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "")
            << e.name;
        EXPECT_EQ(contents(path), "12\r\n") << e.name << ": the part line is cut off";
        std::filesystem::remove(path);
    }
}

// A log-off is some user's, told to a service's processes: the run goes on.
TEST(ConsoleInterrupt, LogOffLeavesTheRunGoing) {
    if (control_routine() == nullptr) {
        GTEST_SKIP() << "kernel32 exports no CtrlRoutine";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto path = std::filesystem::temp_directory_path() / "velmor-interrupt-log-off.txt";
    std::filesystem::remove(path);
    EXPECT_EXIT(interrupt_a_capture(path, CTRL_LOGOFF_EVENT), testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path), "12\r\n3") << "nothing is cut off a line still being written";
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmor
