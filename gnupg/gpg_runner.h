#pragma once
// Runs GnuPG (or any program found on the search path) as a child whose
// standard streams are pipes: writes the caller's input lines, collects its
// output and error lines, answers its questions on the command channel, and
// reports how it ended.
//
// No shell is involved: a command is an argument vector (or a command line
// split by gpg_split_command_line). The child gets LC_MESSAGES=C so that the
// words looked for in its output are GnuPG's own. Both pipes are polled; the
// run ends when the child has closed them or as soon as it has exited (what it
// left in the pipes is read then, even while a helper it started still holds
// them), and the child is always reaped. A run past its time limit, past the
// output bound (gpg_output_limit_bytes, gpg_output_limit_lines) or stopped by
// the wait watcher kills the child.
#include "core/wipe_text.h" // wipe_text
#include <functional>
#include <sys/types.h>
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

using gpg_argv = std::vector<wxString>;

// The child started last and how it ended.
struct gpg_child_record {
    pid_t pid = 0;           // 0: no child could be started
    bool exited = false;     // ended by itself (exit_status is valid)
    int exit_status = -1;    // its exit code; -1 when it did not exit normally
    bool timed_out = false;  // killed at the time limit
    bool unanswered = false; // killed after a question the run could not answer
    bool overflowed = false; // killed for printing more than the run keeps
    bool stopped = false;    // killed because the wait watcher asked for it
    bool succeeded() const { return pid != 0 && exited && exit_status == 0; }
};

// GnuPG's passphrase requests go to the asker (core/ask_user.h) as
// ask_passphrase with this caption: the prompt carries GnuPG's hint, the
// field starts with the run's previous answer (empty at first). No answer
// (nobody to ask, Cancel) ends the run. The dialogs library shows its
// passphrase request for this caption.
wxString gpg_passphrase_caption();

// Told while a child runs: begin once before the first wait, waiting about
// every gpg_wait_tick_ms while the child has not ended, end once after it was
// reaped. A false answer to waiting stops the run (the child is killed). The
// dialogs library installs one that shows that GnuPG is running and lets the
// user stop it; without one a run just waits.
enum class gpg_wait_phase { begin, waiting, end };
using gpg_wait_watcher = std::function<bool(gpg_wait_phase)>;
void set_gpg_wait_watcher(gpg_wait_watcher watcher);
constexpr int gpg_wait_tick_ms = 50;

// Told once the runner has said that it stopped a run (the time limit, the
// output bound, the user's Stop): whatever the caller would report next
// about that run only repeats it. The dialogs library installs one that keeps
// the rest of the user's action quiet; nullptr: none.
void set_gpg_stop_listener(std::function<void()> listener);

// A fixed reply to one of GnuPG's questions ("GET_BOOL" "sign_uid.okay" -> "y").
struct gpg_answer {
    wxString keyword;
    wxString name;
    wxString reply;
};

// Splits a command line at blanks and tabs; quotes keep a stretch together
// (and are dropped), a backslash takes the next character literally.
gpg_argv gpg_split_command_line(const wxString& command_line);

// Starts the child with its three standard streams on pipes; hands out the
// parent's ends (non-blocking, close-on-exec). Returns the command as one text
// when a child was started, else an empty text (then gpg_process.pid is 0 and
// the descriptors are -1).
wxString gpg_open_process(const gpg_argv& argv, int* in_fd, int* out_fd, int* err_fd);
wxString gpg_open_process(const wxString& command_line, int* in_fd, int* out_fd, int* err_fd);

// Writes the input lines (each with its own line end) and closes standard
// input. True when the token occurs in a collected line (standard output or
// error), or, for the token "no error", when the child printed nothing at
// all; and in both cases only when the child exited with status 0. A child
// that asks a question ("[GNUPG:] GET_...") is stopped at once. Blank lines
// are not collected. time_limit_ms 0 takes gpg_time_limit_ms.
bool gpg_run(const gpg_argv& argv, const wxArrayString& in, wxArrayString& out,
             wxArrayString& err, const wxString& token, int time_limit_ms = 0);
bool gpg_run(const wxString& command_line, const wxArrayString& in, wxArrayString& out,
             wxArrayString& err, const wxString& token, int time_limit_ms = 0);

// As gpg_run, but standard input stays open until standard output ends, so
// that GnuPG run with "--command-fd 0" can ask: "GET_HIDDEN passphrase.enter"
// is answered from the passphrase source (with the latest "_HINT" status line
// in the prompt), the questions in answers with their reply, any other
// question ends the run. Only standard-output lines count for the token. The
// passphrase is wiped after the run.
bool gpg_run_pw(const gpg_argv& argv, const wxArrayString& in, wxArrayString& out,
                wxArrayString& err, const wxString& token,
                const std::vector<gpg_answer>& answers = {}, int time_limit_ms = 0);
bool gpg_run_pw(const wxString& command_line, const wxArrayString& in, wxArrayString& out,
                wxArrayString& err, const wxString& token);

// True when some line contains the text; false for an empty text.
bool lines_contain(const wxString& text, const wxArrayString& lines);

void wipe_lines(wxArrayString& lines);
