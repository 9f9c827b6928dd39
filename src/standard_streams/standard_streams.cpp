// The portable helper over the raw standard streams.
#include "standard_streams/standard_streams.hpp"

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

}  // namespace velmor
