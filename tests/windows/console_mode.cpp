// Prints the input mode of the console this process is attached to, in
// hexadecimal, or "none" when it has no console. Run before and after the
// program in the same console (through cmd), it shows whether the program
// left the console's input mode as it found it; the terminal's own mode
// tells nothing there, as Wine puts that back itself.
#include <windows.h>

#include <cstdio>

int main() {
    const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        std::printf("none\n");
        return 0;
    }
    std::printf("%lx\n", mode);
    return 0;
}
