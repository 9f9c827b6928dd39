// The run sequence. Failures of the number file and of the standard streams
// are said by the stream itself as they happen, to the diagnostics sink the
// driver gives it, and turn the status to 1, but never stop the run:
// input is still read to its end and the key wait still takes place. One
// step is left out: there is no report after a failed store, since the file
// no longer holds every entry and a report of the rest would pass for the
// report of all of them. Two things end a run early: a number file that
// another run or program holds or that is itself a standard stream (status 1, nothing
// read, the file untouched, the key wait still held), and memory exhaustion,
// with the abnormal-end message. A change of the file by another program,
// seen when the capture ends or when the report ends, is said and turns the
// status to 1; seen at the capture's end, there is no report. A failed read
// of standard input ends the input like its end, but is reported, and the
// entry it cut off is dropped.
#include "driver.hpp"

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "capture/capture.hpp"
#include "capture/entry_buffer.hpp"
#include "diagnostics/diagnostics.hpp"
#include "number_file/number_file.hpp"
#include "report/report.hpp"
#include "standard_streams/text_input.hpp"
#include "standard_streams/text_output.hpp"

namespace velmor {

namespace {

// Says what another program did to the number file, if the stream saw a
// change; whether it did.
bool say_if_changed(Diagnostics& diag, FileChange change) {
    const char* what = nullptr;
    switch (change) {
    case FileChange::none:
        return false;
    case FileChange::removed:
        what = "removed";
        break;
    case FileChange::replaced:
        what = "replaced by another file";
        break;
    case FileChange::truncated:
        what = "truncated";
        break;
    case FileChange::appended:
        what = "appended to";
        break;
    case FileChange::overwritten:
        what = "overwritten";
        break;
    }
    diag.error(number_file_name, std::string("changed by another program during the run: ") + what);
    return true;
}

// Everything up to and including the key wait. The stream is made before
// the current entry and released after it; unwinding keeps that order, so an
// abnormal end still writes out and closes the file.
void run_phases(Environment& env, TextOutput& output, Diagnostics& diag) {
    NumberFile file(std::move(env.file), diag);
    EntryBuffer entry;

    const NumberFile::Opened opened = file.open_unemptied(number_file_name);
    // Another run is writing the file: emptying it would destroy that run's
    // entries, and its writes would land after a hole in ours. The holder
    // may as well be another program with a lock on it (flock(1), lockf):
    // the message cannot tell the two apart.
    if (opened.kind == NumberFile::Opened::Kind::in_use) {
        diag.error(number_file_name, "in use by another program; it was left unchanged");
        env.console.wait_for_key();
        return;
    }
    // Emptying the file that standard input reads would lose the entries of
    // the last run and then read nothing; a file that standard output or
    // error writes would be read back with the report and warnings in it,
    // each read adding more, until the disk is full. Such a run stops before
    // the emptying, with the file untouched (but for the message itself when
    // the user sent standard error there).
    if (opened.kind == NumberFile::Opened::Kind::standard_stream) {
        diag.error(number_file_name, std::string(name_of(opened.stream)) + " is this file; it was left unchanged");
        file.close();
        env.console.wait_for_key();
        return;
    }
    if (file.empty() == NumberFile::Emptied::not_emptied) {
        diag.error(number_file_name, "could not be emptied; nothing was stored in it");
    }

    TextInput input(env.input, diag);
    file.guard_lines();
    capture(input, file, entry);
    file.end_guard();
    // On the disk before the report shows it. A failed sync is said as a
    // failed write, but the report still runs: every entry is in the file
    // for any reader, which is what the report shows.
    file.sync();

    // No report after a failed store (nor after a failed open or emptying,
    // which stored nothing): each of them fails the stream. Nor
    // from a file another program changed during the capture: removed or
    // renamed over, it no longer holds the entries; truncated, it lost some;
    // appended to, its bytes and this run's may alternate. A report would
    // pass off part of the entries, or another program's bytes, as all of
    // them.
    const bool changed = say_if_changed(diag, file.check_unchanged());
    const bool every_entry_stored = !file.failed() && !changed;
    if (every_entry_stored) {
        file.rewind();
        report(file, output, diag, number_file_name);
        // A change during the report: the lines out may have come from
        // bytes this run never stored (the look compares the bytes read back
        // with those stored), or the file may no longer hold the entries (a
        // write over them after the read-back). Bytes added after this run's
        // own (velmor | tee -a velmor.txt) change none of them, and the
        // read-back never reads them.
        const FileChange change = file.check_unchanged();
        if (change != FileChange::appended) {
            say_if_changed(diag, change);
        }
    }

    file.close();

    env.console.wait_for_key();
}

}  // namespace

int run(Environment env) {
    Diagnostics diag(env.error);
    TextOutput output(env.output, diag);
    try {
        run_phases(env, output, diag);
    } catch (const std::bad_alloc&) {
        output.flush();
        return end_abnormally(env.error);
    }
    return diag.failed() ? exit_failure : exit_ok;
}

int answer(const std::string_view text, ByteSink& output, ByteSink& error) {
    Diagnostics diag(error);
    TextOutput out(output, diag);
    out.write(text);
    out.flush();
    return diag.failed() ? exit_failure : exit_ok;
}

int end_abnormally(ByteSink& error) {
    // Not through the diagnostics sink: it builds each line in a string,
    // and with memory gone even that may fail. The fixed text goes out as it
    // is, without allocating.
    static constexpr unsigned char message[] = "\r\nAbnormal program termination\r\n";
    static_cast<void>(write_all(error, message, sizeof message - 1));
    return exit_abnormal;
}

namespace {

ByteSink* abnormal_end_sink = nullptr;

// Nothing is pending on standard output then: each report line is handed
// over at its end.
[[noreturn]] void terminate_abnormally() { std::_Exit(end_abnormally(*abnormal_end_sink)); }

}  // namespace

void set_abnormal_end(ByteSink& error) {
    abnormal_end_sink = &error;
    std::set_terminate(terminate_abnormally);
}

}  // namespace velmor
