#!/usr/bin/env bash
# The system-call contract of a whole run, checked under strace on inputs
# whose entries are shorter than 4096 bytes (and one with an entry of 5000
# bytes, whose line leaves in two writes): exactly one write of the number
# file per entry and one write of standard output per report line (one of
# standard error per warning), standard input read in 4096-byte requests,
# the number file in requests of 4096 bytes or what is left of the bytes the
# run stored, never past them and with no read that meets the end, one lseek
# to rewind and none per entry (no byte read ahead and given back), one
# fdatasync (or fsync) of the file after the capture's last write and before
# the read-back's first read, and the check that no standard stream is the
# file itself done once, before the file is emptied: one fstat of the file
# and one each of standard input, output and error, then one ftruncate, and
# right after it one fstat of the file (that it holds nothing now).
# The locks come before that check: one flock(LOCK_EX|LOCK_NB), then one
# fcntl record lock for writing over the whole file.
# The look for a change by another program: an fstat of the file and a stat
# of its name, after the capture's last write and before the rewind, and
# again after the last read of the report and before the close.
# The ending signals get their handler once, at the start, before the
# number file is opened, and keep it to the end: after SIGXFSZ is ignored,
# each ending signal but SIGXFSZ gets the handler by the one sigaction call
# that also returns its old action (none is only asked), and where that
# was not the default it is put back at once (at most two calls a signal);
# SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1 and SIGPIPE are among those
# taken. No sigaction call comes after the open, whatever the entries'
# lengths (a run with an entry of 5000 bytes too). A whole run of one entry
# makes at most 112 system calls: 110 on Linux with glibc, 54 of them the
# handlers' set-up (a sigprocmask, 52 sigaction calls, the mask restored).
#
# usage: syscall_contract.sh VELMOR [STRACE [MOST_CALLS]]   (exit 77: skipped)
# MOST_CALLS: the bound on the one-entry run, 112 when not given; empty for
# no bound (a sanitizer build, whose runtime makes calls of its own).
set -euo pipefail

velmor="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
strace="${2:-}"
most_calls="${3-112}"
if [ -z "$strace" ] || ! [ -x "$strace" ]; then
  echo "skipped: strace is not installed (Debian: apt-get install strace)"
  exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-syscalls.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! "$strace" -o /dev/null true 2>/dev/null; then
  echo "skipped: strace cannot trace here (no ptrace permission)"
  exit 77
fi

# Inputs; each line of the table below names one.
# Six-digit entries make 8-byte lines, so no CR ever ends a 4096-byte piece
# and the counts of reads and seeks are exact.
awk 'BEGIN { for (i = 0; i < 3000; i++) print 100000 + i }' >uniform
# Entries of 1 to 10 bytes (up to nine digits, some signed), several to a
# line, CR LF line ends; small numbers keep every awk exact.
awk 'BEGIN { digits = "314159265358979323846"; x = 1
       for (i = 1; i <= 2000; i++) { x = (x * 75 + 74) % 65537
         printf "%s%s", (x % 3 ? "" : "-") substr(digits, 1 + x % 11, 1 + x % 9), (i % 7 ? " " : "\r\n") } }' >mixed
awk 'BEGIN { for (i = 0; i < 500; i++) printf "w%d%s", i, (i % 5 == 4 ? "\n" : "\t") }' >words
printf '7' >last-entry-at-end
# A 5000-byte entry between two short ones: its line leaves in two writes
# (the file's second and third).
{ printf '1\n'; head -c 5000 /dev/zero | tr '\0' 7; printf '\n2\n'; } >long-entry
: >empty

failed=0

# check NAME INPUT FILE_WRITES REPORT_LINES WARNINGS EXACT_PIECES
check() {
  local name="$1" input="$2" entries="$3" lines="$4" warnings="$5" exact="$6"
  rm -f velmor.txt trace out err
  local status=0
  ( ulimit -f 65536
    exec setsid -w timeout 60 "$strace" -qq -s 0 -o trace \
      -e trace=openat,flock,fcntl,read,write,lseek,fstat,newfstatat,statx,ftruncate,fsync,fdatasync,close,rt_sigaction \
      "$velmor"
  ) <"$input" >out 2>err || status=$?
  local size; size=$(cat velmor.txt 2>/dev/null | wc -c)

  # Counts per descriptor; the number file's is the one openat returned.
  local counts
  counts="$(awk -v size="$size" '
    /^openat\(.*"velmor.txt"/ { split($0, r, "= "); file = r[2] + 0; opened = 1; next }
    /^\+\+\+|^---/ { next }
    {
      name = $0; sub(/\(.*/, "", name)
      args = $0; sub(/^[a-z0-9_]+\(/, "", args); split(args, a, ", ")
      fd = a[1] + 0
      split($0, r, " = "); result = r[2] + 0
      if (name == "read" || name == "write") { asked = a[3]; sub(/\).*/, "", asked); asked += 0 }
      # The fstat right after the emptying: that the file holds nothing.
      if (after_truncate) {
        after_truncate = 0
        if ((name == "fstat" || name == "newfstatat" || name == "statx") && fd == file) empty_checks++
      }
      if (name == "fcntl" && fd == file) {
        record_locks++
        if (a[2] !~ /^F_OFD_SETLK$|^F_SETLK$/ || args !~ /l_type=F_WRLCK, l_whence=SEEK_SET, l_start=0, l_len=0/ ||
            result != 0 || locks != 1 || file_stats + truncates > 0) bad_locks++
      }
      if (name == "flock" && fd == file) {
        locks++
        if (a[2] !~ /^LOCK_EX\|LOCK_NB\)/ || result != 0 || file_stats + truncates > 0) bad_locks++
      }
      # The handlers: counted from the first signal call of the program,
      # SIGXFSZ ignored (the runtime of a sanitizer installs its own before).
      if (name == "rt_sigaction") {
        sig = a[1]
        if (opened) stray_sigactions++
        else if (!xfsz_ignored) { if (sig == "SIGXFSZ" && a[2] ~ /^\{sa_handler=SIG_IGN/) xfsz_ignored = 1 }
        else if (a[2] == "NULL") only_asked++
        else if (sig == "SIGXFSZ") bad_installs++
        else if (++setup_calls[sig] == 1 && a[2] !~ /^\{sa_handler=0x/) bad_installs++
        else if (setup_calls[sig] > 2) bad_installs++
      }
      if (name == "lseek" && fd == file && a[2] == "0") rewound = 1
      if (name == "write" && fd == file) file_writes++
      if (name == "write" && fd == 1) out_writes++
      if (name == "write" && fd == 2) err_writes++
      if (name == "read" && fd == 0 && asked != 4096) odd_stdin_reads++
      if (name == "read" && fd == file) {
        left = size - pos
        if (asked > left) past_end++
        if (asked == (left < 4096 ? left : 4096)) pieces++
        else odd_file_reads++
        if (!syncs) reads_before_sync++
        pos += result
      }
      if (name == "lseek" && fd == file) { seeks++; if (a[2] == "0") pos = 0; else { pos += a[2]; lookaheads++ } }
      is_stat = name == "fstat" || name == "newfstatat" || name == "statx"
      # The look for a change by another program: a stat of the name right
      # after an fstat of the file, once after the capture (before the
      # rewind) and once after the read-back (before the close).
      if (is_stat && a[1] == "AT_FDCWD") {
        if (a[2] == "\"velmor.txt\"" && file != "" && last_call == "fstat_file") {
          if (!rewound) capture_checks++; else report_checks++
        } else bad_checks++
        last_call = name; next
      }
      if (name == "write" && fd == file && capture_checks) bad_checks++
      if (name == "read" && fd == file && report_checks) bad_checks++
      if (file != "" && is_stat && fd == file) { file_stats++; if (!emptied) stats_before_empty++ }
      if (file != "" && is_stat && fd >= 0 && fd <= 2) { stream_stats[fd]++; if (!emptied) stats_before_empty++ }
      if (file != "" && name == "ftruncate" && fd == file) { truncates++; emptied = 1; after_truncate = 1 }
      if (name == "write" && fd == file && !emptied) early_writes++
      if (name == "write" && fd == file && syncs) writes_after_sync++
      if ((name == "fsync" || name == "fdatasync") && fd == file && file != "") syncs++
      if (name == "close" && fd == file) file = ""
      last_call = (file != "" && is_stat && fd == file) ? "fstat_file" : name
    }
    END {
      if (syncs != 1 || writes_after_sync || reads_before_sync) bad_sync = 1
      for (sig in setup_calls) taken++
      guard_problems = only_asked + bad_installs + stray_sigactions + !xfsz_ignored
      split("SIGHUP SIGINT SIGQUIT SIGTERM SIGUSR1 SIGPIPE", wanted, " ")
      for (w in wanted) if (!(wanted[w] in setup_calls)) guard_problems++
      if (capture_checks != 1 || report_checks != 1) bad_checks++
      printf "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", file_writes, out_writes, err_writes,
        odd_stdin_reads, pieces, lookaheads, odd_file_reads, bad_sync, seeks, file_stats, stream_stats[0],
        stream_stats[1], stream_stats[2], stats_before_empty, truncates, early_writes, syncs, locks, bad_locks, past_end,
        taken, guard_problems, bad_checks, record_locks, empty_checks
    }' trace)"
  local file_writes out_writes err_writes odd_stdin pieces lookaheads odd_file bad_sync seeks
  local file_stats input_stats output_stats error_stats stats_before_empty truncates early_writes syncs
  local locks bad_locks past_end taken guard_problems bad_checks record_locks empty_checks
  read -r file_writes out_writes err_writes odd_stdin pieces lookaheads odd_file bad_sync seeks \
    file_stats input_stats output_stats error_stats stats_before_empty truncates early_writes syncs \
    locks bad_locks past_end taken guard_problems bad_checks record_locks empty_checks <<<"$counts"

  local problems=()
  [ "$status" = 0 ] || problems+=("exit status $status")
  [ "$file_writes" = "$entries" ] || problems+=("$file_writes writes of velmor.txt, expected $entries")
  [ "$out_writes" = "$lines" ] || problems+=("$out_writes writes of standard output, expected $lines")
  [ "$err_writes" = "$warnings" ] || problems+=("$err_writes writes of standard error, expected $warnings")
  [ "$odd_stdin" = 0 ] || problems+=("$odd_stdin reads of standard input not asking 4096 bytes")
  [ "$odd_file" = 0 ] || problems+=("$odd_file reads of velmor.txt asking neither 4096 bytes nor the rest of the stored bytes")
  [ "$past_end" = 0 ] || problems+=("$past_end reads of velmor.txt asking past the bytes the run stored")
  [ "$lookaheads" = 0 ] || problems+=("$lookaheads lseeks of velmor.txt that give bytes back")
  [ "$seeks" = 1 ] || problems+=("$seeks lseeks of velmor.txt, expected 1 (the rewind)")
  [ "$locks" = 1 ] || problems+=("$locks flock calls on velmor.txt, expected 1")
  [ "$record_locks" = 1 ] || problems+=("$record_locks fcntl calls on velmor.txt, expected 1 (the record lock)")
  [ "$bad_locks" = 0 ] || problems+=("the flock is not LOCK_EX|LOCK_NB, or the record lock not a write lock of the whole file after it, or one failed, or came after the check or the emptying")
  [ "$bad_sync" = 0 ] || problems+=("$syncs fdatasync or fsync calls on velmor.txt, expected 1 after the last write and before the first read")
  [ "$file_stats" = 4 ] || problems+=("$file_stats fstat calls on velmor.txt, expected 4 (the same-file check, the emptying's, two looks for a change)")
  [ "$empty_checks" = 1 ] || problems+=("no fstat of velmor.txt right after the emptying")
  [ "$bad_checks" = 0 ] || problems+=("the looks for a change are not an fstat of the file and a stat of its name, once after the last write of the capture and once after the last read of the report")
  [ "$input_stats" = 1 ] || problems+=("$input_stats fstat calls on standard input, expected 1")
  [ "$output_stats" = 1 ] || problems+=("$output_stats fstat calls on standard output, expected 1")
  [ "$error_stats" = 1 ] || problems+=("$error_stats fstat calls on standard error, expected 1")
  [ "$stats_before_empty" = 4 ] || problems+=("the same-file check does not come before the emptying")
  [ "$truncates" = 1 ] || problems+=("$truncates ftruncate calls on velmor.txt, expected 1 (the emptying)")
  [ "$early_writes" = 0 ] || problems+=("$early_writes writes of velmor.txt before it was emptied")
  [ "$guard_problems" = 0 ] || problems+=("the handlers are not installed once at the start, after SIGXFSZ is ignored and before the open, one call a signal (two where the old action is put back), SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1 and SIGPIPE taken; or there are sigaction calls after the open")
  if [ "$exact" = yes ]; then
    # Every piece with data, and no read that meets the end.
    local expected_pieces=$(( (size + 4095) / 4096 ))
    [ "$pieces" = "$expected_pieces" ] || problems+=("$pieces reads of velmor.txt, expected $expected_pieces")
  fi

  if [ "${#problems[@]}" -eq 0 ]; then
    echo "ok      $name: $file_writes file writes, $out_writes output writes, $err_writes warnings," \
         "$pieces pieces read, $syncs sync, $seeks lseeks, $taken signals handled"
  else
    failed=1
    echo "FAILED  $name:"
    printf '          %s\n' "${problems[@]}"
  fi
}

#     name                        input              writes lines warnings exact
check "3000 eight-byte lines"     uniform            3000   3000  0        yes
check "2000 mixed entries, CR LF" mixed              2000   2000  0        yes
check "500 non-numeric entries"   words              500    0     500      yes
check "entry ended by the input"  last-entry-at-end  1      1     0        yes
check "empty input"               empty              0      0     0        yes
check "a 5000-byte entry"         long-entry         4      2     1        yes

# The whole run of one entry, every call counted (the loader's included).
rm -f velmor.txt
( exec setsid -w timeout 60 "$strace" -qq -o all "$velmor" ) <last-entry-at-end >out 2>err || true
calls=$(grep -cv '^+++\|^---' all)
if [ -z "$most_calls" ]; then
  echo "skipped one-entry run: $calls system calls, no bound for this build"
elif [ "$calls" -le "$most_calls" ]; then
  echo "ok      one-entry run: $calls system calls"
else
  failed=1
  echo "FAILED  one-entry run: $calls system calls, at most $most_calls"
fi

exit "$failed"
