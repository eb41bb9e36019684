/*
 * Starts a child program with pipes on its three standard streams and drives it from one poll loop
 * until it ends or has to be killed. The gpg_run and gpg_run_pw variants end up in run_child,
 * which opens the process, queues the input, cuts the output into lines, answers questions and
 * reaps the child. How the run ended is left in the shared gpg_process record; gpg_open_process
 * resets it at every start, so a caller has to read it before the next run.
 */
#include "gnupg/gpg_runner.h"
#include "core/ask_user.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_status.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

gpg_wait_watcher wait_watcher;
std::function<void()> stop_listener;

using clock_type = std::chrono::steady_clock;

// The child's environment: ours, with GnuPG's messages in English so that
// the words we look for are there. LC_ALL would override LC_MESSAGES, so its
// value moves to LANG (the character set stays the same).
std::vector<std::string> child_environment()
{
    std::vector<std::string> env;
    const char* all = getenv("LC_ALL");
    // An empty LC_ALL counts as unset, as it does for the locale functions.
    bool had_all = all && *all;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name == "LC_MESSAGES" || name == "LANGUAGE" || name == "LC_ALL")
            continue;
        // While LC_ALL was set these variables had no effect, so passing them on would change the
        // child's locale. LC_ALL=de_DE.UTF-8 with LC_CTYPE=C becomes LANG=de_DE.UTF-8 and
        // LC_MESSAGES=C, and LC_CTYPE is dropped.
        if (had_all && (name == "LANG" || name.rfind("LC_", 0) == 0))
            continue;
        env.push_back(entry);
    }
    if (had_all)
        env.push_back(std::string("LANG=") + all);
    env.push_back("LC_MESSAGES=C");
    return env;
}

// Sets the descriptor to -1, which the rest of the code reads as closed, so a second call does
// nothing.
void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Splits a stream into lines: LF, CR LF or a lone CR end a line; the last line
// needs no end. Decodes UTF-8 (a leading byte-order mark is dropped) until the
// stream yields bytes that are not UTF-8, Latin-1 from then on.
class line_reader {
public:
    // Appends the complete lines in the buffer (all of it at the end).
    template <typename F> void feed(const char* data, size_t n, bool at_end, F&& on_line)
    {
        // The buffer carries an unfinished line from one read to the next; after each call it
        // starts at the beginning of a line.
        buf_.append(data, n);
        size_t start = 0;
        // Bytes already looked at hold no line end: a long line is scanned once.
        for (size_t i = scanned_; i < buf_.size(); ++i) {
            char c = buf_[i];
            if (c != '\n' && c != '\r')
                continue;
            size_t end = i;
            if (c == '\r') {
                // A CR as the last byte is left undecided. "ab\r" followed by "\ncd\n" gives "ab"
                // and "cd"; ending the line at once would produce an extra empty line.
                if (i + 1 == buf_.size() && !at_end)
                    break; // a LF may follow in the next read
                if (i + 1 < buf_.size() && buf_[i + 1] == '\n')
                    ++i;
            }
            on_line(decode(buf_.substr(start, end - start)));
            start = i + 1;
        }
        buf_.erase(0, start);
        // A CR held back at the end must be looked at again in the next call, so it does not count
        // as scanned.
        scanned_ = buf_.empty() || buf_.back() != '\r' ? buf_.size() : buf_.size() - 1;
        if (at_end && !buf_.empty()) {
            on_line(decode(buf_));
            buf_.clear();
            scanned_ = 0;
        }
    }

private:
    wxString decode(std::string bytes)
    {
        // A byte-order mark can stand at the start of the stream alone, so just the first line is
        // checked for it.
        if (first_) {
            first_ = false;
            if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
                bytes.erase(0, 3);
        }
        if (!latin1_ && !bytes.empty()) {
            wxString s = wxString::FromUTF8(bytes.data(), bytes.size());
            // FromUTF8 returns an empty string for invalid input. As the bytes are not empty here,
            // an empty result means that they are not UTF-8.
            if (!s.empty())
                return s;
            latin1_ = true;
        }
        return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    }

    std::string buf_;
    size_t scanned_ = 0;
    bool first_ = true;
    bool latin1_ = false;
};

// Writes to the child's standard input without letting a closed pipe raise
// SIGPIPE in this process. Returns bytes written, 0 when it would block, -1
// when the child no longer reads.
ssize_t write_quietly(int fd, const uint8_t* data, size_t n)
{
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    // The signal from a write to a broken pipe goes to the writing thread, so blocking it in this
    // thread is enough and leaves other threads alone.
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    ssize_t w = write(fd, data, n);
    // The signal calls below may change errno, so the write's value is kept.
    int err = errno;
    if (w < 0 && err == EPIPE) {
        sigset_t pending;
        sigpending(&pending);
        // The pending SIGPIPE has to be taken before the old mask returns; otherwise it would be
        // delivered at that moment.
        if (sigismember(&pending, SIGPIPE)) {
            struct timespec zero = {0, 0};
            sigtimedwait(&pipe_set, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (w < 0)
        return (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) ? 0 : -1;
    return w;
}

// Bytes waiting for the child's standard input, in locked memory (they may
// hold a passphrase or a key-generation block).
class input_queue {
public:
    void add(const wxString& text)
    {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        size_t old = bytes_.size();
        bytes_.resize(old + utf8.length());
        if (utf8.length())
            std::memcpy(bytes_.data() + old, utf8.data(), utf8.length());
        // The converted bytes lie outside the queue's memory and may hold a passphrase, so they
        // are cleared once queued.
        secure_wipe(const_cast<char*>(utf8.data()), utf8.length());
    }
    bool empty() const { return done_ == bytes_.size(); }
    // False when the child closed its end.
    bool write_some(int fd)
    {
        ssize_t w = write_quietly(fd, bytes_.data() + done_, bytes_.size() - done_);
        if (w < 0)
            return false;
        // A write may take part of the data: with 10 bytes queued and 6 written, the next call
        // starts at offset 6. A full pipe gives 0 and changes nothing.
        done_ += size_t(w);
        // What was sent is wiped as soon as the queue runs empty, not at the end of the run; the
        // offset restarts with the emptied buffer.
        if (empty()) {
            bytes_.wipe();
            bytes_.resize(0);
            done_ = 0;
        }
        return true;
    }

private:
    secure_bytes bytes_;
    size_t done_ = 0;
};

void kill_child(pid_t pid)
{
    // The child leads its own process group, so helpers it started go too.
    kill(-pid, SIGKILL);
    // Reaches the child itself even if signalling the group failed.
    kill(pid, SIGKILL);
}

// Waits for the child to end, until the deadline; kills it past that. Always reaps.
void reap_child(pid_t pid, clock_type::time_point deadline, bool kill_now)
{
    int status = 0;
    if (kill_now)
        kill_child(pid);
    for (;;) {
        // After a kill the end is certain to come, so the wait may block; before it, the child is
        // polled every 2 ms so that the deadline can be noticed.
        pid_t r = waitpid(pid, &status, kill_now ? 0 : WNOHANG);
        if (r == pid)
            break;
        // There is no such child to wait for, so the record keeps its "not exited" values.
        if (r < 0 && errno != EINTR)
            return;
        if (r == 0) {
            if (clock_type::now() >= deadline) {
                gpg_process.timed_out = true;
                kill_now = true;
                kill_child(pid);
                continue;
            }
            usleep(2000);
        }
    }
    // A child killed here is not recorded as exited, even if it happened to finish just before the
    // signal.
    if (WIFEXITED(status) && !kill_now) {
        gpg_process.exited = true;
        gpg_process.exit_status = WEXITSTATUS(status);
    }
}

// The mode decides whether standard input stays open for answers, and whether error lines count
// for the token.
enum class run_mode { plain, passphrase };

// Apart from the token, the request borrows the caller's objects by pointer; they have to live
// until run_child returns.
struct run_request {
    run_mode mode;
    const gpg_argv* argv;
    const wxArrayString* in;
    wxArrayString* out;
    wxArrayString* err;
    wxString token;
    const std::vector<gpg_answer>* answers;
    int time_limit_ms;
};

// A descriptor that becomes readable when the child ends, so that a wait
// wakes at its exit; -1 where the system has none (then waits are short).
int exit_watch_fd(pid_t pid)
{
#ifdef SYS_pidfd_open
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    // On failure, for example on a kernel without this call, the result is -1 too, and run_child
    // falls back to short waits.
    if (fd >= 0)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#else
    (void)pid;
    return -1;
#endif
}

// Tells the wait watcher about the run, begin and end once each.
class watched_run {
public:
    watched_run()
    {
        if (wait_watcher)
            wait_watcher(gpg_wait_phase::begin);
    }
    // Covers any way out of run_child; finished_ keeps the watcher from hearing the end twice
    // after an explicit finish().
    ~watched_run() { finish(); }
    void finish()
    {
        if (wait_watcher && !finished_)
            wait_watcher(gpg_wait_phase::end);
        finished_ = true;
    }
    // False when the watcher wants the run stopped.
    bool go_on() const { return !wait_watcher || wait_watcher(gpg_wait_phase::waiting); }
    bool watching() const { return bool(wait_watcher); }

private:
    bool finished_ = false;
};

bool run_child(const run_request& r)
{
    r.out->Clear();
    int in_fd = -1, out_fd = -1, err_fd = -1;
    if (gpg_open_process(*r.argv, &in_fd, &out_fd, &err_fd).empty())
        return false;
    r.err->Clear();
    const pid_t pid = gpg_process.pid;
    const bool no_error_rule = r.token == translated("no error");
    const bool keep_input_open = r.mode == run_mode::passphrase;
    int limit = r.time_limit_ms > 0 ? r.time_limit_ms : gpg_time_limit_ms;
    auto deadline = clock_type::now() + std::chrono::milliseconds(limit);
    int exit_fd = exit_watch_fd(pid);
    // Created after the child has started, so a failed start sends neither begin nor end.
    watched_run watch;

    // Input is queued here and written from the poll loop. Writing it all at once could lock up
    // both sides: the child blocked on a full output pipe, this process on a full input pipe.
    input_queue pending;
    for (const wxString& line : *r.in)
        pending.add(line);
    wxString passphrase;
    wxString hint;
    bool found = false;
    bool stop = false; // kill the child now
    bool out_open = true, err_open = true;
    // Once true, the pid may belong to another process, so it must not be signalled or waited for
    // again.
    bool reaped = false;
    size_t bytes_read = 0;
    line_reader out_reader, err_reader;

    // What is kept is bounded: past it the run stops rather than fill memory.
    auto overflow = [&] {
        if (!gpg_process.overflowed) {
            gpg_process.overflowed = true;
            stop = true;
        }
    };
    auto room_for_a_line = [&] {
        // Both streams share one line limit.
        if (r.out->GetCount() + r.err->GetCount() < gpg_output_limit_lines)
            return true;
        overflow();
        return false;
    };
    auto on_out_line = [&](const wxString& line) {
        if (line.empty() || gpg_process.overflowed || !room_for_a_line())
            return;
        r.out->Add(line);
        if (!found && line.Contains(r.token))
            found = true;
        gpg_status st;
        // After a stop, lines left in the same chunk are still collected but no longer answered.
        if (stop || !parse_status_line(line, st))
            return;
        // Kept for the prompt of a passphrase question that follows; a newer hint replaces it.
        if (st.keyword.EndsWith("_HINT")) {
            hint = line;
            return;
        }
        if (!st.keyword.StartsWith("GET_"))
            return;
        const wxString name = st.args.empty() ? wxString() : st.args[0];
        // Answers need an open standard input. In plain mode this is skipped, so any question ends
        // the run.
        if (keep_input_open && in_fd >= 0 && !reaped) {
            if (st.keyword == "GET_HIDDEN" && name == "passphrase.enter") {
                auto asked = clock_type::now();
                // The field starts with the run's previous answer; no answer
                // (nobody to ask, or cancelled) ends the run below.
                const bool answered = ask_passphrase(
                    nullptr, translated("Enter password for GnuPG private key access! \n") + gpg_hint_text(hint),
                    passphrase, gpg_passphrase_caption());
                // With 30 seconds left when the prompt opens and 40 spent typing, there are still
                // 30 left afterwards.
                deadline += clock_type::now() - asked; // the user's time does not count
                if (answered) {
                    pending.add(passphrase);
                    pending.add("\n");
                    return;
                }
            }
            // Keyword and name must both match. A passphrase question that got no answer is also
            // looked up here before the run is given up.
            for (const gpg_answer& a : *r.answers) {
                if (a.keyword == st.keyword && a.name == name) {
                    pending.add(a.reply);
                    pending.add("\n");
                    return;
                }
            }
        }
        if (reaped)
            return; // a question left behind by a child that has ended asks nothing
        // A question nobody answers would leave GnuPG waiting (or repeating it).
        gpg_process.unanswered = true;
        stop = true;
        throwmsg(translated("GnuPG asked a question that cannot be answered here:\n") + line, 4);
    };
    // Error lines are not parsed for status keywords, so GnuPG's status output has to go to
    // standard output for questions to be seen.
    auto on_err_line = [&](const wxString& line) {
        if (line.empty() || gpg_process.overflowed || !room_for_a_line())
            return;
        r.err->Add(line);
        if (!found && !keep_input_open && line.Contains(r.token))
            found = true;
    };

    char buf[65536];
    // One read from a stream; false when it has ended (or failed).
    auto read_some = [&](int fd, line_reader& reader, auto& on_line, bool& open) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            bytes_read += size_t(n);
            // Both streams count towards the byte limit, and the chunk that crosses it is dropped
            // unread.
            if (bytes_read > gpg_output_limit_bytes) {
                overflow();
                return false;
            }
            reader.feed(buf, size_t(n), false, on_line);
            return true;
        }
        // Nothing to read now, but the stream stays open for the next poll.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
        // End of stream or a real error: an unfinished last line is passed on before the stream is
        // marked closed.
        reader.feed(buf, 0, true, on_line);
        open = false;
        return false;
    };
    // After the child's exit: what it wrote is in the pipes now; a helper it
    // started may keep them open, so nothing waits for their end.
    auto drain = [&](int fd, line_reader& reader, auto& on_line, bool& open) {
        if (!open)
            return;
        while (!stop && read_some(fd, reader, on_line, open)) {
        }
        // The pipe ran dry but a helper still holds it, so no end of stream came to pass on the
        // last unfinished line. When read_some did see the end, open is already false and the line
        // is not reported twice.
        if (open && !gpg_process.overflowed)
            reader.feed(buf, 0, true, on_line);
        open = false;
    };

    while (!stop && (out_open || err_open)) {
        if (!reaped) {
            int status = 0;
            // The exit is checked before the deadline and the watcher, so a child that has already
            // ended is not reported as timed out or stopped. Its output is complete in the pipes
            // by now, which makes the drain sufficient.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                gpg_process.exited = WIFEXITED(status);
                gpg_process.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                drain(out_fd, out_reader, on_out_line, out_open);
                drain(err_fd, err_reader, on_err_line, err_open);
                break;
            }
        }
        // Closing gives the child its end of input. A plain run does so when the queue is sent; a
        // passphrase run waits for the end of standard output, as more questions may come.
        if (in_fd >= 0 && pending.empty() && (!keep_input_open || !out_open))
            close_fd(in_fd);

        auto now = clock_type::now();
        if (now >= deadline) {
            gpg_process.timed_out = true;
            stop = true;
            break;
        }
        if (!watch.go_on()) {
            gpg_process.stopped = true;
            stop = true;
            break;
        }
        // The cast rounds down: with 0.4 ms left it gives 0, and poll would spin without waiting.
        // The added 1 makes it wait 1 ms.
        long wait_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        if (exit_fd < 0 && wait_ms > 20)
            wait_ms = 20; // no exit notice: look for the child's exit now and then
        if (watch.watching() && wait_ms > gpg_wait_tick_ms)
            wait_ms = gpg_wait_tick_ms;
        struct pollfd fds[4];
        int nfds = 0, out_i = -1, err_i = -1, in_i = -1;
        if (out_open) {
            fds[nfds] = {out_fd, POLLIN, 0};
            out_i = nfds++;
        }
        if (err_open) {
            fds[nfds] = {err_fd, POLLIN, 0};
            err_i = nfds++;
        }
        // Polled just while there is something to send; an idle pipe is writable almost all the
        // time and would wake each poll at once.
        if (in_fd >= 0 && !pending.empty()) {
            fds[nfds] = {in_fd, POLLOUT, 0};
            in_i = nfds++;
        }
        // Its result is not looked at: waking poll is enough, because the next pass starts with
        // waitpid.
        if (exit_fd >= 0)
            fds[nfds++] = {exit_fd, POLLIN, 0};
        int ready = poll(fds, nfds_t(nfds), int(wait_ms));
        if (ready < 0) {
            // The next pass works out the remaining time afresh.
            if (errno == EINTR)
                continue;
            stop = true;
            break;
        }
        if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The child closed its input. That alone is no failure, so the unsent bytes are
            // dropped and its output is still read.
            if (!pending.write_some(in_fd)) {
                close_fd(in_fd);
                pending = input_queue();
            }
        }
        // POLLHUP must lead to a read as well, since it is the read that finds the end of the
        // stream.
        if (out_i >= 0 && (fds[out_i].revents & (POLLIN | POLLHUP | POLLERR)))
            read_some(out_fd, out_reader, on_out_line, out_open);
        // An output line may just have asked for a stop; error text is then left unread.
        if (!stop && err_i >= 0 && (fds[err_i].revents & (POLLIN | POLLHUP | POLLERR)))
            read_some(err_fd, err_reader, on_err_line, err_open);
    }
    // Closed before the child is waited for: one that has closed its outputs but still reads input
    // gets its end here and can finish.
    close_fd(in_fd);
    close_fd(out_fd);
    close_fd(err_fd);
    close_fd(exit_fd);
    wipe_text(passphrase);

    if (stop) {
        // Covers a child that was reaped normally before the stop, for instance one with status 0
        // whose drained output passed the limit; succeeded() must be false for it.
        gpg_process.exited = false;
        gpg_process.exit_status = -1;
        if (!reaped)
            reap_child(pid, deadline, true);
    } else if (!reaped) {
        // Both outputs are closed but the child may still be running; it gets the rest of its time
        // and is killed after that, which can set timed_out for the message below.
        reap_child(pid, deadline, false);
    }
    watch.finish(); // the busy window goes before any message
    if (gpg_process.timed_out)
        throwmsg(translated("GnuPG did not finish in time\nand was stopped"), 4);
    else if (gpg_process.overflowed)
        throwmsg(translated("GnuPG wrote more than can be kept\nand was stopped"), 4);
    else if (gpg_process.stopped)
        throwmsg(translated("GnuPG was stopped"), 2);
    // An unanswered question is not in this list; its message came when the question was read, and
    // the listener is not called for it.
    if ((gpg_process.timed_out || gpg_process.overflowed || gpg_process.stopped) && stop_listener)
        stop_listener();

    if (no_error_rule && r.out->IsEmpty() && r.err->IsEmpty())
        found = true;
    // A matching token is not enough: a child that printed it and then exited with 2 gives false.
    return found && gpg_process.succeeded();
}

} // namespace

wxString gpg_passphrase_caption()
{
    return translated("Passphrase request(autosubmit after 90s)");
}

void set_gpg_stop_listener(std::function<void()> listener)
{
    stop_listener = std::move(listener);
}

void set_gpg_wait_watcher(gpg_wait_watcher watcher)
{
    wait_watcher = std::move(watcher);
}

gpg_argv gpg_split_command_line(const wxString& command_line)
{
    gpg_argv argv;
    wxString cur;
    // Tells an empty word from no word: a "b c" "" gives three arguments, the last one empty.
    bool in_word = false;
    wxUniChar quote = 0;
    for (auto it = command_line.begin(); it != command_line.end(); ++it) {
        wxUniChar c = *it;
        if (c == '\\') {
            auto next = it;
            ++next;
            if (next != command_line.end()) {
                it = next;
                cur += *it;
            }
            in_word = true;
            continue;
        }
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                cur += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (in_word)
                argv.push_back(cur);
            cur.clear();
            in_word = false;
            continue;
        }
        cur += c;
        in_word = true;
    }
    // An unclosed quote runs to the end of the text and still yields its word.
    if (in_word)
        argv.push_back(cur);
    return argv;
}

wxString gpg_open_process(const gpg_argv& argv, int* in_fd, int* out_fd, int* err_fd)
{
    *in_fd = *out_fd = *err_fd = -1;
    // Reset before any early return, so a failed start leaves pid 0 and succeeded() false.
    gpg_process = gpg_child_record();
    if (argv.empty() || argv[0].empty())
        return wxString();

    int p_in[2], p_out[2], p_err[2];
    // Close-on-exec keeps these ends out of other children; the copies made on 0, 1 and 2 do not
    // carry the flag and survive in this one.
    if (pipe2(p_in, O_CLOEXEC) != 0)
        return wxString();
    if (pipe2(p_out, O_CLOEXEC) != 0) {
        close(p_in[0]), close(p_in[1]);
        return wxString();
    }
    if (pipe2(p_err, O_CLOEXEC) != 0) {
        close(p_in[0]), close(p_in[1]), close(p_out[0]), close(p_out[1]);
        return wxString();
    }

    std::vector<std::string> args;
    for (const wxString& a : argv)
        args.push_back(std::string(a.utf8_str()));
    // Pointers are taken after args is complete, because growing the vector could move the
    // strings. Both args and env have to live until the spawn returns.
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> env = child_environment();
    std::vector<char*> cenv;
    for (std::string& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, p_in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, p_out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, p_err[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals would pass to the child, so it starts with an empty mask and
    // default handling.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 makes the child the leader of a new group numbered like its pid, which kill_child
    // relies on when it signals -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must give up the child's ends: with its own copy of a write end open, it would
    // not see the end of the output.
    close(p_in[0]);
    close(p_out[1]);
    close(p_err[1]);
    if (rc != 0) {
        close(p_in[1]), close(p_out[0]), close(p_err[0]);
        return wxString();
    }
    // The ends of a pipe have separate flags, so the child's own streams stay blocking.
    for (int fd : {p_in[1], p_out[0], p_err[0]})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    gpg_process.pid = pid;
    *in_fd = p_in[1];
    *out_fd = p_out[0];
    *err_fd = p_err[0];
    // For display and as a sign of success; arguments are not quoted, so {"gpg", "a b"} reads gpg
    // a b and cannot be split back reliably.
    wxString shown;
    for (const wxString& a : argv)
        shown += (shown.empty() ? "" : " ") + a;
    return shown;
}

wxString gpg_open_process(const wxString& command_line, int* in_fd, int* out_fd, int* err_fd)
{
    return gpg_open_process(gpg_split_command_line(command_line), in_fd, out_fd, err_fd);
}

bool gpg_run(const gpg_argv& argv, const wxArrayString& in, wxArrayString& out,
             wxArrayString& err, const wxString& token, int time_limit_ms)
{
    // The request needs a pointer here, but plain mode does not look at the answers.
    static const std::vector<gpg_answer> none;
    return run_child({run_mode::plain, &argv, &in, &out, &err, token, &none, time_limit_ms});
}

bool gpg_run(const wxString& command_line, const wxArrayString& in, wxArrayString& out,
             wxArrayString& err, const wxString& token, int time_limit_ms)
{
    return gpg_run(gpg_split_command_line(command_line), in, out, err, token, time_limit_ms);
}

bool gpg_run_pw(const gpg_argv& argv, const wxArrayString& in, wxArrayString& out,
                wxArrayString& err, const wxString& token,
                const std::vector<gpg_answer>& answers, int time_limit_ms)
{
    return run_child({run_mode::passphrase, &argv, &in, &out, &err, token, &answers, time_limit_ms});
}

bool gpg_run_pw(const wxString& command_line, const wxArrayString& in, wxArrayString& out,
                wxArrayString& err, const wxString& token)
{
    return gpg_run_pw(gpg_split_command_line(command_line), in, out, err, token);
}

bool lines_contain(const wxString& text, const wxArrayString& lines)
{
    // An empty text would otherwise match the first line.
    if (text.empty())
        return false;
    for (const wxString& line : lines)
        if (line.Contains(text))
            return true;
    return false;
}

void wipe_lines(wxArrayString& lines)
{
    // The characters are wiped before Clear, which by itself does not promise to overwrite them.
    for (wxString& line : lines)
        wipe_text(line);
    lines.Clear();
}
