// The portable helper over the raw standard streams.
#include "standard_streams/standard_streams.hpp"

#include <algorithm>

namespace velmor {

std::string_view name_of(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return "standard input";
    case StandardStream::output:
        return "standard output";
    case StandardStream::error:
        return "standard error";
    }
    return "a standard stream";
}

IoResult write_all(ByteSink& sink, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const IoResult result = sink.write(data + done, size - done);
        if (result.failed) {
            return result;
        }
        if (result.count == 0) {
            return IoResult::failure(OsError{});
        }
        done += std::min(result.count, size - done);
    }
    return IoResult::done(done);
}

}  // namespace velmor
