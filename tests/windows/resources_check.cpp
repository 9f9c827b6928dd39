// Reads velmor.exe's resources back as Windows reads them: the version
// resource (through the version API, as Explorer's Details tab does) and
// the application manifest (as the loader finds it), and checks them
// against the version the build was made from. Prints what it found and
// each problem; exits 0 when there is none.
//
// Usage: velmor_resources_check PROGRAM VERSION
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Failed checks do not stop the run: they are counted here through problem(), and main turns a
// nonzero count into exit code 1.
int problems = 0;

void problem(const std::string& what) {
    std::printf("problem: %s\n", what.c_str());
    ++problems;
}

// The first call, given length -1, returns a size that counts the terminator, so "abc" gives 4 and
// a string of 3. The second call writes its terminator over the one std::wstring already keeps at
// data()[size()]. If the first call fails, size is 0 and the result is an empty string.
std::wstring widen(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

// Same two-call sizing as widen, in the other direction, so the value can be printed with %s and
// compared with the version argument.
std::string narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Looks in this one language and code page block only; a string stored under another block counts
// as absent. Absent and empty values both come back as "", which callers treat as a mismatch or as
// missing. The value found points into info, so it is copied out before returning.
std::string version_string(std::vector<unsigned char>& info, const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return "";
    }
    return narrow(static_cast<const wchar_t*>(value));
}

void check_version(const std::wstring& program, const std::string& version) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<unsigned char> info(size);
    // A size of 0 means there is no version data to read, and the test short-circuits before the
    // load is tried.
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, info.data())) {
        problem("no version resource");
        return;
    }
    // The query sets this to point inside info, so info must stay alive and unchanged while it is
    // used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr) {
        problem("no fixed file version");
    } else {
        char numbers[64];
        // Each DWORD packs two 16-bit parts, high word first: 0x00010004 and 0x00020000 give
        // "1.4.2". The fourth part is left out of numbers and is only printed.
        std::snprintf(numbers, sizeof numbers, "%u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
                      unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)});
        std::printf("fixed file version: %s.%u\n", numbers, unsigned{LOWORD(fixed->dwFileVersionLS)});
        // rfind with position 0 can match only at the start, so this is a prefix test: "1.4.2"
        // accepts the version "1.4.2-beta". The product version must equal the file version in all
        // four parts.
        if (version.rfind(numbers, 0) != 0 || fixed->dwFileVersionMS != fixed->dwProductVersionMS ||
            fixed->dwFileVersionLS != fixed->dwProductVersionLS) {
            problem("the fixed file and product versions are not " + version);
        }
    }
    // Unlike the fixed numbers, these strings must equal the version in full, including any
    // suffix.
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        const std::string value = version_string(info, name);
        std::printf("%s: %s\n", narrow(name).c_str(), value.c_str());
        if (value != version) {
            problem(narrow(name) + " is not " + version);
        }
    }
    // The wording of these is free; they only have to be present and not empty.
    for (const wchar_t* name : {L"ProductName", L"FileDescription", L"LegalCopyright", L"OriginalFilename"}) {
        const std::string value = version_string(info, name);
        std::printf("%s: %s\n", narrow(name).c_str(), value.c_str());
        if (value.empty()) {
            problem(narrow(name) + " is missing");
        }
    }
}

void check_manifest(const std::wstring& program) {
    // Mapping the program as a data file gives access to its resources without running its code.
    const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) {
        problem("no application manifest");
        return;
    }
    // Resource data carries no guaranteed terminator, so the length comes from SizeofResource. The
    // copy holds the bytes apart from the module.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    // Each text is searched for literally, so a change of spacing, prefix or quotes in the
    // manifest counts as lacking it. An entry with wanted set to false must not appear at all.
    const struct {
        const char* text;
        bool wanted;
    } parts[] = {
        {"<ws2:longPathAware>true</ws2:longPathAware>", true},
        {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", true},
        {"requestedExecutionLevel level=\"asInvoker\"", true},
        {"activeCodePage", false},
    };
    for (const auto& part : parts) {
        const bool there = manifest.find(part.text) != std::string::npos;
        std::printf("manifest %s: %s\n", there ? "has" : "lacks", part.text);
        if (there != part.wanted) {
            problem(std::string("the manifest ") + (part.wanted ? "lacks " : "has ") + part.text);
        }
    }
    FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM VERSION\n", argv[0]);
        // Wrong usage exits with 2, which keeps it apart from 1, a program that failed its checks.
        return 2;
    }
    const std::wstring program = widen(argv[1]);
    check_version(program, argv[2]);
    // Runs even when the version check found problems, so one run reports on both resources.
    check_manifest(program);
    return problems == 0 ? 0 : 1;
}
