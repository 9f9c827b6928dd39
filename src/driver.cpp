// The run sequence. Failures of the number file and of standard output are
// reported as they happen and turn the status to 1, but never stop the run:
// input is still read to its end and the key wait still takes place. Two
// things end a run early: standard input that is the number file itself
// (status 1, nothing read, the file untouched, the key wait still held), and
// memory exhaustion, with the abnormal-end message.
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

// Everything up to and including the key wait. The stream is made before
// the current entry and released after it; unwinding keeps that order, so an
// abnormal end still writes out and closes the file.
void run_phases(Environment& env, TextOutput& output, Diagnostics& diag) {
    NumberFile file(std::move(env.file));
    std::string entry;

    // Emptying the file that standard input reads would lose the entries of
    // the last run and then read nothing: such a run stops before it, with
    // the file untouched.
    file.open_unemptied(number_file_name);
    diag.report_failure(file, number_file_name);
    if (file.is_standard_input()) {
        diag.error(number_file_name, "standard input is this file; it was left unchanged");
        file.close();
        diag.report_failure(file, number_file_name);
        env.console.wait_for_key();
        return;
    }
    file.empty();
    diag.report_failure(file, number_file_name);

    TextInput input(env.input);
    capture(input, file, entry, diag, number_file_name);

    file.rewind();
    diag.report_failure(file, number_file_name);

    report(file, output, diag, number_file_name);
    diag.report_failure(file, number_file_name);

    file.close();
    diag.report_failure(file, number_file_name);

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
        // Not through the diagnostics sink: it builds each line in a string,
        // and with memory gone even that may fail. The fixed text goes out
        // as it is, without allocating.
        static constexpr unsigned char message[] = "\r\nAbnormal program termination\r\n";
        write_all(env.error, message, sizeof message - 1);
        return exit_abnormal;
    }
    return diag.failed() ? exit_failure : exit_ok;
}

}  // namespace velmor
