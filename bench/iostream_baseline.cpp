// The program a user would write for this job with the standard streams and
// nothing clever, doing the whole job: every entry on its own CR LF line,
// flushed at once; the file read back line by line; each number reported
// with std::cout's default six significant digits; a line that is not a
// whole number, or out of range, gets one warning on std::cerr and the
// report carries on. bench/run checks that its velmor.txt and standard
// output equal velmor's (its warnings are plainer: no escaping, no cut).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

int main() {
    std::fstream file("velmor.txt", std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    std::string entry;
    while (std::cin >> entry) {
        file << entry << "\r\n" << std::flush;
    }
    file.clear();
    file.seekg(0);

    std::string line;
    std::istringstream fields;
    std::uint64_t line_number = 0;
    while (std::getline(file, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        fields.clear();
        fields.str(line);
        for (;;) {
            fields >> std::ws;
            if (fields.eof()) {
                break;
            }
            int n = 0;
            if (!(fields >> n)) {
                const bool too_big = n == std::numeric_limits<int>::max() || n == std::numeric_limits<int>::min();
                fields.clear();
                std::string rest;
                std::getline(fields, rest);
                std::cerr << ("velmor: velmor.txt line " + std::to_string(line_number) +
                              (too_big ? ": out of range: \"" : ": not a whole number: \"") +
                              (rest.empty() ? line : rest) + "\"\n");
                break;
            }
            std::cout << n << "  " << static_cast<float>(n / 5.0) << "\r\n" << std::flush;
        }
    }
}
