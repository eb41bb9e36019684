// The real program, started as `make run` starts it (working directory holding
// the pictures), on the display of the test run, with a secrets folder that
// holds a salt and a passphrase check file: its first window, the login
// dialog, must be mapped, and a window manager's close request must end the
// program with status 0.
#include "tests/support/test_util.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The program, started in its own working directory with HOME of its own, so
// that nothing of the user's or the source tree's is touched.
class program {
public:
    program(const std::string& folder, const std::string& home)
    {
        const std::string log = folder + "/program.log";
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            setenv("HOME", home.c_str(), 1);
            execl(QUORVANT_PROGRAM, QUORVANT_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        log_ = log;
    }
    ~program()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // True once the program has ended; its wait status in *status.
    bool ended(int* status)
    {
        if (reaped_) {
            *status = status_;
            return true;
        }
        if (waitpid(pid_, &status_, WNOHANG) == pid_)
            reaped_ = true;
        *status = status_;
        return reaped_;
    }
    std::string output() const { return read_bytes(log_); }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string log_;
};

// Other tests share the display: a window of theirs may vanish while it is
// looked at, which must not end this test.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

long window_pid(Display* d, Window w)
{
    static const Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

// The program's top-level windows that are on screen.
std::vector<Window> shown_windows(Display* d, pid_t pid)
{
    std::vector<Window> found;
    Window root_back, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (window_pid(d, children[i]) == pid && XGetWindowAttributes(d, children[i], &a) &&
            a.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the user presses a window's close box.
void send_close_request(Display* d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// Whether the window takes that protocol (WM_PROTOCOLS).
bool has_protocol(Display* d, Window w, const char* name)
{
    const Atom wanted = XInternAtom(d, name, False);
    Atom* protocols = nullptr;
    int n = 0;
    bool found = false;
    if (XGetWMProtocols(d, w, &protocols, &n)) {
        for (int i = 0; i < n; ++i)
            found = found || protocols[i] == wanted;
        XFree(protocols);
    }
    return found;
}

// A window manager's ping (_NET_WM_PING): the toolkit answers it from its
// event loop, to the root window. The answer means the program has handled
// every event before the ping, and every request it made before answering
// (mapping another window, say) has reached the server. The caller selects
// SubstructureNotifyMask on the root window first.
bool answers_ping(Display* d, Window w, long stamp, clock_type::duration bound)
{
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(ping);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = long(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    for (auto limit = clock_type::now() + bound; clock_type::now() < limit;) {
        while (XPending(d)) {
            XEvent got;
            XNextEvent(d, &got);
            if (got.type == ClientMessage && got.xclient.message_type == protocols &&
                got.xclient.data.l[0] == long(ping) && got.xclient.data.l[1] == stamp)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void copy_file(const std::string& from, const std::string& to) { write_bytes(to, read_bytes(from)); }

TEST(program, starts_shows_its_login_and_ends_on_a_close_request)
{
    const char* display_name = std::getenv("DISPLAY");
    ASSERT_TRUE(display_name && *display_name) << "needs a display: run under xvfb-run, as make test does";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "cannot open display " << display_name;
    XSetErrorHandler(ignore_x_errors);

    temp_dir dir;
    const std::string home = dir.file("home");
    for (const char* folder : {"", "/.config", "/.config/quorvant", "/.config/quorvant/x_secrets",
                               "/.config/quorvant/key_tray"})
        ASSERT_EQ(mkdir((home + folder).c_str(), 0700), 0) << folder;
    const std::string secrets = home + "/.config/quorvant/x_secrets";
    write_bytes(secrets + "/salt.txt", " salt:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef \n"
                                       " stretchfactor: 1 \n");
    write_bytes(secrets + "/paphr_hash.tolva", std::string(36, '\x5a'));
    for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"}) {
        ASSERT_TRUE(file_exists(std::string(QUORVANT_IMAGES) + "/" + picture)) << picture << " missing in images/";
        copy_file(std::string(QUORVANT_IMAGES) + "/" + picture, dir.file(picture));
    }

    program run(dir.path(), home);
    ASSERT_GT(run.pid(), 0);
    int status = 0;

    // Sanitizer builds start slowly: allow them time to map the window.
    std::vector<Window> shown;
    for (auto limit = clock_type::now() + std::chrono::seconds(30); clock_type::now() < limit;) {
        ASSERT_FALSE(run.ended(&status)) << "the program ended before showing a window (status " << status
                                         << "):\n"
                                         << run.output();
        shown = shown_windows(d, run.pid());
        if (!shown.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(shown.size(), 1u) << "no window mapped:\n" << run.output();
    const Window first_window = shown.front();
    // A toolkit error box (a picture that failed to load, say) would be a
    // second window. The toolkit shows such boxes when its loop next goes
    // idle: after the first ping's answer the loop has run, and with the
    // second one answered it has gone idle in between (the test sent
    // nothing meanwhile), so a box would be mapped by then.
    ASSERT_TRUE(has_protocol(d, first_window, "_NET_WM_PING")) << "the first window takes no ping";
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    for (long stamp : {1L, 2L})
        ASSERT_TRUE(answers_ping(d, first_window, stamp, std::chrono::seconds(30)))
            << "no answer to ping " << stamp << ":\n"
            << run.output();
    EXPECT_EQ(shown_windows(d, run.pid()).size(), 1u) << run.output();
    ASSERT_TRUE(has_protocol(d, first_window, "WM_DELETE_WINDOW")) << "the first window takes no close request";

    // The login closed by its close box: the start-up ends.
    send_close_request(d, first_window);
    bool ended = false;
    for (auto limit = clock_type::now() + std::chrono::seconds(5); !ended && clock_type::now() < limit;) {
        ended = run.ended(&status);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    ASSERT_TRUE(ended) << "still running 5 s after the close request:\n" << run.output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << run.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.output();
}

} // namespace
