// The real file of this platform asked whether a standard stream is it: the
// same file, another name of it (a hard link), and another file, for each
// of the three streams. The driver refuses a run on that answer, so it must
// be right on every platform; under Wine this is where the Win32 check runs
// on handles that carry a volume serial number. A pipe or a device is never
// the file. And the calls around the capture: the size after the emptying,
// the sync, the read from the start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "number_file/os_file.hpp"
#include "redirected_stream.hpp"

namespace velmor {
namespace {

using testing_support::RedirectedStream;

// A fresh directory as the working directory, for the length of a test.
class InFreshDirectory {
public:
    InFreshDirectory()
        : old_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() /
               ("velmor-system-file-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directory(dir_);
        std::filesystem::current_path(dir_);
    }
    ~InFreshDirectory() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    InFreshDirectory(const InFreshDirectory&) = delete;
    InFreshDirectory& operator=(const InFreshDirectory&) = delete;

private:
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

TEST(SystemFile, KnowsWhichStandardStreamIsIt) {
    InFreshDirectory here;
    std::ofstream("velmor.txt", std::ios::binary) << "5\r\n6\r\n";
    std::ofstream("other.txt", std::ios::binary) << "7\r\n";
    ASSERT_TRUE(testing_support::make_hard_link("velmor.txt", "hard-link"));

    constexpr StandardStream streams[] = {StandardStream::input, StandardStream::output, StandardStream::error};
    const struct {
        const char* path;
        bool same;
    } targets[] = {{"velmor.txt", true}, {"hard-link", true}, {"other.txt", false}};
    for (const StandardStream stream : streams) {
        for (const auto& target : targets) {
            bool answers[3] = {};
            {
                // Redirected first, as the shell does before the program
                // starts: on Windows the open then meets the redirection's
                // write access.
                const RedirectedStream redirected(stream, target.path);
                const auto file = make_system_file();
                if (const auto refused = file->open("velmor.txt")) {
                    // Where the redirection's hold refuses the open, the
                    // open names the stream itself.
                    ASSERT_EQ(refused->kind, OpenError::Kind::standard_stream)
                        << "stream " << static_cast<int>(stream) << " on " << target.path;
                    answers[static_cast<int>(refused->stream)] = true;
                } else {
                    for (const StandardStream asked : streams) {
                        answers[static_cast<int>(asked)] = file->is_same_file_as(asked);
                    }
                    EXPECT_FALSE(file->close().has_value());
                }
            }
            for (const StandardStream asked : streams) {
                EXPECT_EQ(answers[static_cast<int>(asked)], target.same && asked == stream)
                    << "stream " << static_cast<int>(stream) << " on " << target.path << ", asked about stream "
                    << static_cast<int>(asked);
            }
        }
    }
}

TEST(SystemFile, IsHeldFromOpenToClose) {
    // A second open of the file while the first holds it is refused as in
    // use, and changes nothing; after the close it opens again.
    InFreshDirectory here;
    std::ofstream("velmor.txt", std::ios::binary) << "5\r\n";
    const auto first = make_system_file();
    ASSERT_FALSE(first->open("velmor.txt").has_value());
    const auto second = make_system_file();
    const auto refused = second->open("velmor.txt");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, OpenError::Kind::in_use);
    EXPECT_FALSE(first->close().has_value());
    EXPECT_FALSE(second->open("velmor.txt").has_value()) << "free again after the close";
    EXPECT_FALSE(second->close().has_value());
    std::string left;
    {
        std::ifstream in("velmor.txt", std::ios::binary);
        left.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(left, "5\r\n");
}

TEST(SystemFile, EmptiesToNoByteSyncsAndReadsBack) {
    // What the stream asks of the real file around the capture: its size
    // after the emptying (none left), the sync after the last write, and
    // the bytes read back from the start.
    InFreshDirectory here;
    std::ofstream("velmor.txt", std::ios::binary) << "old old old\r\n";
    const auto file = make_system_file();
    ASSERT_FALSE(file->open("velmor.txt").has_value());
    EXPECT_EQ(file->size(), std::optional<std::uint64_t>(13));
    ASSERT_FALSE(file->empty().has_value());
    EXPECT_EQ(file->size(), std::optional<std::uint64_t>(0));
    const std::string lines = "150\r\n7\r\n";
    const IoResult wrote = file->write(reinterpret_cast<const unsigned char*>(lines.data()), lines.size());
    ASSERT_FALSE(wrote.failed);
    EXPECT_EQ(wrote.count, lines.size());
    EXPECT_FALSE(file->sync().has_value());
    EXPECT_EQ(file->size(), std::optional<std::uint64_t>(lines.size()));
    ASSERT_FALSE(file->seek_to_start().has_value());
    std::string back(16, '\0');
    const IoResult read = file->read(reinterpret_cast<unsigned char*>(back.data()), back.size());
    ASSERT_FALSE(read.failed);
    back.resize(read.count);
    EXPECT_EQ(back, lines);
    EXPECT_FALSE(file->close().has_value());
}

TEST(SystemFile, PipesAndDevicesAreNeverIt) {
    // A pipe or a device has no file identity to compare, and asking a
    // synchronous pipe for one can wait behind the read that another
    // thread or process has pending on it.
    InFreshDirectory here;
    const testing_support::PipeWithPendingRead pipe;
    constexpr StandardStream streams[] = {StandardStream::input, StandardStream::output, StandardStream::error};
    for (const StandardStream stream : streams) {
        const auto file = make_system_file();
        ASSERT_FALSE(file->open("velmor.txt").has_value());
        {
            const RedirectedStream redirected(stream, pipe.read_end());
            EXPECT_FALSE(file->is_same_file_as(stream)) << "a pipe as stream " << static_cast<int>(stream);
        }
        {
            const RedirectedStream redirected(stream, testing_support::null_device());
            EXPECT_FALSE(file->is_same_file_as(stream)) << "the null device as stream " << static_cast<int>(stream);
        }
        EXPECT_FALSE(file->close().has_value());
    }
}

}  // namespace
}  // namespace velmor
