// The run sequence. Failures of the number file and of standard output are
// reported as they happen and turn the status to 1, but never stop the run:
// input is still read to its end and the key wait still takes place. Only
// memory exhaustion ends a run early, with the abnormal-end message.
#include "driver.hpp"

#include <new>
#include <string>
#include <utility>

#include "capture.hpp"
#include "console/text_input.hpp"
#include "console/text_output.hpp"
#include "diagnostics.hpp"
#include "number_file/number_file.hpp"
#include "report/report.hpp"

namespace velmor {

namespace {

void report_file_failure(NumberFile& file, Diagnostics& diag) {
    if (auto error = file.take_error()) {
        diag.error(number_file_name, *error);
    }
}

// Everything up to and including the key wait. The stream is made before
// the current entry and released after it; unwinding keeps that order, so an
// abnormal end still writes out and closes the file.
void run_phases(Environment& env, TextOutput& output, Diagnostics& diag) {
    NumberFile file(std::move(env.file));
    std::string entry;

    file.open(number_file_name);
    report_file_failure(file, diag);

    TextInput input(env.input);
    capture(input, file, entry, diag, number_file_name);

    file.rewind();
    report_file_failure(file, diag);

    report(file, output, diag, number_file_name);
    report_file_failure(file, diag);

    file.close();
    report_file_failure(file, diag);

    env.console.wait_for_key();
}

}  // namespace

int run(Environment env) {
    Diagnostics diag(env.error);
    TextOutput output(env.output);
    try {
        run_phases(env, output, diag);
    } catch (const std::bad_alloc&) {
        output.flush();
        static constexpr unsigned char message[] = "\r\nAbnormal program termination\r\n";
        write_all(env.error, message, sizeof message - 1);
        return exit_abnormal;
    }
    return diag.failed() ? exit_failure : exit_ok;
}

}  // namespace velmor
