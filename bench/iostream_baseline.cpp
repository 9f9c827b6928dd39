// The program a user would write for this job with the standard streams and
// nothing clever: std::endl after every entry and every report line, so it
// hands each line to the system as velmor does. It is measured, not trusted:
// its file and output end lines in LF only, `n * 0.2f` is not the correctly
// rounded fifth of n, and `file >> n` stops at the first entry that is not a
// number, so its bytes are not compared with velmor's.
#include <fstream>
#include <iostream>
#include <string>

int main() {
    std::fstream file("velmor.txt", std::ios::in | std::ios::out | std::ios::trunc);
    std::string entry;
    while (std::cin >> entry) {
        file << entry << std::endl;
    }
    file.seekg(0);
    int n;
    while (file >> n) {
        std::cout << n << "  " << n * 0.2f << std::endl;
    }
}
