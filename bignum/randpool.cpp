// The random pool: state, draws, mixing, priming and the pool file.
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "bignum/globals.h"
#include "core/mixing/develop.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/mixing/keyed_develop.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>

const char* const pool_file_name = "randpool.rnpl";
const char* const pool_cipher_name = "Tolvas_l";

randpool random_pool;

namespace {

std::atomic<bool> priming_asks{false};
std::atomic<priming_hash_function> installed_priming_hash{nullptr};

// Forks this process has been made by, counted in the child: a pool whose
// count differs serves from a copied state.
std::atomic<uint64_t> forks_in_lineage{0};

// The small built-in value the unprimed state starts from.
const char builtin_seed[] = "Quorvant random pool: unprimed built-in seed";

// Kernel bytes stirred in at each step.
constexpr size_t kernel_bytes = 64;
// Shortest state a pool file may hold.
constexpr uint32_t min_loaded_state = 20;
// File blocks the priming digest reads at a time.
constexpr size_t digest_block = 64 * 1024;
constexpr uint32_t digest_bytes = 64;
constexpr uint64_t progress_threshold = 256ull << 20;

// n bytes from the kernel's generator (getrandom, else /dev/urandom).
bool read_kernel(unsigned char* out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        break;
    }
    if (got == n)
        return true;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (got < n) {
        const ssize_t r = read(fd, out + got, n - got);
        if (r > 0)
            got += size_t(r);
        else if (!(r < 0 && errno == EINTR))
            break;
    }
    close(fd);
    return got == n;
}

// The clocks and the process id: distinct for every call in practice.
size_t read_time(unsigned char* out)
{
    struct timespec a = {}, b = {};
    clock_gettime(CLOCK_REALTIME, &a);
    clock_gettime(CLOCK_MONOTONIC, &b);
    const uint64_t v[4] = {uint64_t(a.tv_sec), uint64_t(a.tv_nsec), uint64_t(b.tv_nsec),
                           uint64_t(getpid())};
    std::memcpy(out, v, sizeof v);
    return sizeof v;
}

void put_u64(unsigned char* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A one-byte-tagged number for separating the development branches.
longnumber tag_number(unsigned char tag)
{
    longnumber t(1);
    t.digits[0] = tag;
    t.setsize(1);
    return t;
}

// Streams the file into a 64-byte digest: each block is appended to the
// running digest and developed, the middle kept (k_develop_f4 number 11).
bool file_digest(const wxString& path, unsigned char* digest, uint64_t& total)
{
    FILE* f = open_regular_file(path);
    if (!f)
        return false;
    // Large files take seconds: show how far the reading is.
    const wxULongLong size = wxFileName::GetSize(path);
    const uint64_t expected = size == wxInvalidSize ? 0 : size.GetValue();
    std::unique_ptr<progress_box> progress;
    if (expected > progress_threshold)
        progress.reset(new progress_box(translated("Random Pool"),
                                        translated("reading the file for priming"), 100));
    for (uint32_t i = 0; i < digest_bytes; ++i)
        digest[i] = static_cast<unsigned char>(i * 37 + 11);
    std::vector<unsigned char> block(digest_block);
    total = 0;
    bool ok = true;
    for (;;) {
        const size_t r = std::fread(block.data(), 1, block.size(), f);
        if (r > 0) {
            total += r;
            unsigned char count[8];
            put_u64(count, total);
            for (int i = 0; i < 8; ++i)
                digest[i] ^= count[i];
            if (!k_develop_f4(int(digest_bytes), digest, 0, nullptr, int(r), block.data(), 1, 11)) {
                ok = false;
                break;
            }
            if (progress)
                progress->update(int(total * 100 / expected));
        }
        if (r < block.size()) {
            ok = ok && !std::ferror(f);
            break;
        }
    }
    secure_wipe(block.data(), block.size());
    std::fclose(f);
    return ok;
}

bool write_pool_file(longnumber& file_state, const wxString& pool_path, const longnumber& key);

} // namespace

void set_priming_asks(bool asks)
{
    priming_asks.store(asks);
}

namespace {
wxString attempt_note(int attempt)
{
    return wxString::Format(translated("(attempt %d of %d)"), attempt, randpool::priming_attempts);
}
} // namespace

wxString priming_file_prompt(int attempt)
{
    return translated("Choose a file with irregular content ") + attempt_note(attempt);
}

wxString priming_text_prompt(int attempt)
{
    return translated("Type some random characters, as many as you like ") + attempt_note(attempt);
}

int priming_file_attempt(const wxString& message)
{
    for (int attempt = 1; attempt <= randpool::priming_attempts; ++attempt)
        if (message == priming_file_prompt(attempt))
            return attempt;
    return 0;
}

void set_priming_hash(priming_hash_function hash)
{
    installed_priming_hash.store(hash);
}

// isprime and the prime search draw their bases from the pool.
static void pool_base_source(unsigned char* out, size_t count)
{
    while (count) {
        const int n = count > 0x40000000 ? 0x40000000 : int(count);
        random_pool.fill_bytes(n, out);
        out += n;
        count -= size_t(n);
    }
}

randpool::randpool() : state_(state_bytes), output_(output_bytes), work_(state_bytes + 16)
{
    state_.set_secret(true);
    output_.set_secret(true);
    work_.set_secret(true);
    // Built-in seed, with kernel bytes stirred over it: developed at priming.
    std::memcpy(state_.digits, builtin_seed, sizeof builtin_seed - 1);
    unsigned char k[kernel_bytes];
    if (read_kernel(k, sizeof k))
        for (size_t i = 0; i < sizeof k; ++i)
            state_.digits[state_bytes - sizeof k + i] ^= k[i];
    secure_wipe(k, sizeof k);
    state_.setsize(1);
    read_pos_ = output_bytes; // nothing to serve until primed
    set_remix_interval_locked();
    forks_seen_ = forks_in_lineage.load(std::memory_order_acquire);
    if (this == &random_pool) {
        set_isprime_base_source(&pool_base_source);
        pthread_atfork(&randpool::before_fork, &randpool::after_fork_in_parent,
                       &randpool::after_fork_in_child);
    }
}

void randpool::before_fork()
{
    random_pool.lock_.lock();
}

void randpool::after_fork_in_parent()
{
    random_pool.lock_.unlock();
}

void randpool::after_fork_in_child()
{
    forks_in_lineage.fetch_add(1, std::memory_order_acq_rel);
    random_pool.lock_.unlock();
}

bool randpool::reseed_after_fork_locked()
{
    const uint64_t forks = forks_in_lineage.load(std::memory_order_acquire);
    if (forks == forks_seen_)
        return true;
    // The time salt carries the new process id, so even without kernel bytes
    // the child's stream parts from the parent's.
    unsigned char k[kernel_bytes];
    const size_t kn = read_kernel(k, sizeof k) ? sizeof k : 0;
    const bool ok = stir_locked(k, kn);
    secure_wipe(k, sizeof k);
    if (ok)
        forks_seen_ = forks;
    return ok;
}

randpool::~randpool()
{
    if (this == &random_pool)
        set_isprime_base_source(nullptr);
    std::lock_guard<std::mutex> g(lock_);
    state_.clear();
    output_.clear();
    work_.clear();
}

// ---- draws ----

int randpool::prime_from_kernel_if_needed()
{
    if (!needs_priming())
        return 1;
    return prime_from_kernel() ? 1 : 0;
}

bool randpool::prime_from_kernel()
{
    unsigned char k[kernel_bytes];
    if (!read_kernel(k, sizeof k))
        return false;
    std::lock_guard<std::mutex> g(lock_);
    const bool ok = stir_locked(k, sizeof k);
    secure_wipe(k, sizeof k);
    if (ok)
        needs_init_.store(0, std::memory_order_release);
    return ok;
}

int randpool::getbyte()
{
    unsigned char b = 0;
    if (!fill_bytes(1, &b))
        return -1;
    return b;
}

int randpool::fill_bytes(int count, unsigned char* buf)
{
    if (count < 0)
        return 0;
    if (count == 0)
        return 1;
    if (!prime_from_kernel_if_needed()) {
        std::memset(buf, 0, size_t(count));
        newsbox(translated("No random source could be read:\nno random bytes available!"));
        return 0;
    }
    bool mixed = true;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The copied state must not serve in a forked child.
        mixed = reseed_after_fork_locked();
        size_t done = 0;
        while (done < size_t(count) && mixed) {
            if (read_pos_ >= output_bytes && !refill_locked()) {
                mixed = false;
                break;
            }
            size_t take = output_bytes - read_pos_;
            if (take > size_t(count) - done)
                take = size_t(count) - done;
            std::memcpy(buf + done, output_.digits + read_pos_, take);
            // Served bytes are not kept.
            secure_wipe(output_.digits + read_pos_, take);
            read_pos_ += uint32_t(take);
            done += take;
        }
    }
    if (!mixed) {
        // A refill that could not mix serves nothing, least of all the state.
        secure_wipe(buf, size_t(count));
        newsbox(translated("Random Pool: mixing failed,\nno random bytes available!"));
        return 0;
    }
    return 1;
}

int randpool::fill_longnumber(longnumber& number, int n)
{
    if (n < 0)
        return 0;
    if (n == 0) {
        number.clear();
        return 1;
    }
    if (!number.resize(uint32_t(n), 0))
        return 0;
    if (!fill_bytes(n, number.digits)) {
        number.clear();
        return 0;
    }
    number.setsize(1);
    return 1;
}

// ---- mixing ----

int randpool::mix_longnumber(const longnumber& number, int length)
{
    std::lock_guard<std::mutex> g(lock_);
    return mix_locked(number, length);
}

int randpool::mix_locked(const longnumber& number, int length)
{
    const uint32_t out = length > 0 ? uint32_t(length) : state_.capacity;
    bool empty = true;
    for (uint32_t i = 0; i < number.capacity && empty; ++i)
        empty = number.digits[i] == 0;
    const int r = state_.develop_salt(3, empty ? nullptr : &number, out, 0, 0);
    const bool served = derive_output_locked();
    step_ = 0;
    read_pos_ = served ? 0 : output_bytes;
    set_remix_interval_locked();
    return served ? r : 0;
}

uint32_t randpool::remix_interval() const
{
    std::lock_guard<std::mutex> g(lock_);
    return remix_interval_;
}

void randpool::set_remix_interval_locked()
{
    const uint32_t n = state_.setsize(1);
    if (n >= 20)
        remix_interval_ = 0x7f000000u;
    else if (n >= 8) {
        remix_interval_ = 1;
        for (uint32_t i = 0; i + 1 < n / 4; ++i)
            remix_interval_ *= 256;
    } else
        remix_interval_ = 10;
}

// Kernel bytes (when given), extra input and the time, as one salt.
bool randpool::stir_locked(const unsigned char* extra, size_t extra_len)
{
    unsigned char t[32];
    const size_t tn = read_time(t);
    longnumber salt(uint32_t(extra_len + tn));
    salt.set_secret(true);
    if (extra_len)
        std::memcpy(salt.digits, extra, extra_len);
    std::memcpy(salt.digits + extra_len, t, tn);
    salt.setsize(1);
    const int r = mix_locked(salt, 0);
    salt.clear();
    return r == 1;
}

// One refill: the state moves on one way (so that earlier output cannot be
// recomputed from a later state), and the output comes from the new state
// through a separate branch.
bool randpool::refill_locked()
{
    ++step_;
    ++blocks_;
    if (step_ >= remix_interval_) {
        unsigned char t[32];
        const size_t tn = read_time(t);
        longnumber salt(uint32_t(tn + 8));
        std::memcpy(salt.digits, t, tn);
        put_u64(salt.digits + tn, blocks_);
        salt.setsize(1);
        mix_locked(salt, 0);
        return read_pos_ == 0;
    }
    const uint32_t S = state_.capacity;
    if (work_.capacity < S + 9 && !work_.resize(S + 9, 0)) {
        read_pos_ = output_bytes;
        return false;
    }
    unsigned char* w = work_.digits;
    std::memcpy(w, state_.digits, S);
    put_u64(w + S, blocks_);
    w[S + 8] = 0xa5;
    const bool moved = develop_o(w, int(S + 9), 2, 2, 0);
    if (moved)
        std::memcpy(state_.digits, w + 4, S);
    secure_wipe(w, work_.capacity);
    state_.setsize(1);
    if (!moved || !derive_output_locked()) {
        read_pos_ = output_bytes;
        return false;
    }
    read_pos_ = 0;
    return true;
}

bool randpool::derive_output_locked()
{
    const uint32_t S = state_.capacity;
    // A state shorter than the output block is repeated up to it first.
    const uint32_t span = (S > output_bytes ? S : output_bytes) + 9;
    if ((work_.capacity < span && !work_.resize(span, 0)) ||
        (output_.capacity < output_bytes && !output_.resize(output_bytes, 0)))
        return false;
    unsigned char* w = work_.digits;
    for (uint32_t i = 0; i + 9 < span; ++i)
        w[i] = state_.digits[i % S];
    put_u64(w + span - 9, blocks_);
    w[span - 1] = 0x5a;
    const bool ok = develop_o(w, int(span), 2, 2, 0);
    if (ok)
        std::memcpy(output_.digits, w + 4, output_bytes);
    else
        secure_wipe(output_.digits, output_.capacity);
    secure_wipe(w, work_.capacity);
    output_.size_valid = 0;
    return ok;
}

// ---- priming, loading, saving ----

int randpool::prime_from(const wxString& file, const wxString& text)
{
    if (file.empty() || !wxFileExists(file)) {
        throwmsg(translated("could not open file for priming:\n") + file, 3);
        return 0;
    }
    secure_bytes material(digest_bytes + kernel_bytes);
    uint64_t total = 0;
    const priming_hash_function hash = installed_priming_hash.load();
    if (hash) {
        const wxULongLong size = wxFileName::GetSize(file);
        total = size == wxInvalidSize ? 0 : size.GetValue();
        if (total == 0) {
            throwmsg(translated("file is empty, it cannot prime the pool:\n") + file, 3);
            return 0;
        }
        longnumber value(8);
        value.set_secret(true);
        if (!hash(file, value)) {
            throwmsg(translated("could not read file for priming:\n") + file, 3);
            return 0;
        }
        // The value folded into the digest block: every byte of it counts.
        const uint32_t n = value.setsize(1);
        for (uint32_t i = 0; i < digest_bytes; ++i)
            material.data()[i] = static_cast<unsigned char>(i * 37 + 11);
        for (uint32_t i = 0; i < n; ++i)
            material.data()[i % digest_bytes] ^= value.digits[i];
        value.clear();
    } else if (!file_digest(file, material.data(), total)) {
        throwmsg(translated("could not read file for priming:\n") + file, 3);
        return 0;
    }
    if (total == 0) {
        throwmsg(translated("file is empty, it cannot prime the pool:\n") + file, 3);
        return 0;
    }
    // The kernel's bytes count even when the file and the text are guessable.
    const bool kernel = read_kernel(material.data() + digest_bytes, kernel_bytes);
    longnumber typed(8);
    typed.set_secret(true);
    typed.from_text(text);
    const uint32_t tl = typed.setsize(1);
    secure_bytes all(material.size() + tl);
    std::memcpy(all.data(), material.data(), digest_bytes);
    size_t n = digest_bytes;
    if (kernel) {
        std::memcpy(all.data() + n, material.data() + digest_bytes, kernel_bytes);
        n += kernel_bytes;
    }
    if (tl)
        std::memcpy(all.data() + n, typed.digits, tl);
    n += tl;
    typed.clear();
    std::lock_guard<std::mutex> g(lock_);
    if (!stir_locked(all.data(), n))
        return 0;
    needs_init_.store(0, std::memory_order_release);
    return 1;
}

int randpool::load(const wxString& pool_path, const longnumber& key)
{
    if (pool_path.empty() || !wxFileExists(pool_path))
        return 0;
    longnumber loaded(8);
    loaded.set_secret(true);
    if (!loaded.load_lonufil(pool_path))
        return 0;
    if (!loaded.lonu_decipher(key, translated(pool_cipher_name)))
        return 0;
    const uint32_t n = loaded.setsize(1);
    if (n < min_loaded_state) {
        throwmsg(translated("pool file too short, not used:\n") + pool_path, 3);
        return 0;
    }
    if (loaded.capacity < state_bytes && !loaded.resize(state_bytes, 0))
        return 0;
    unsigned char k[kernel_bytes];
    const size_t kn = read_kernel(k, sizeof k) ? sizeof k : 0;
    longnumber file_state(8);
    {
        std::lock_guard<std::mutex> g(lock_);
        state_.assign(loaded, 0);
        if (state_.capacity < loaded.capacity)
            state_.resize(loaded.capacity, 0);
        loaded.clear();
        stir_locked(k, kn);
        secure_wipe(k, sizeof k);
        needs_init_.store(0, std::memory_order_release);
        branch_locked(file_state);
    }
    // The file now holds a state this session never draws from.
    write_pool_file(file_state, pool_path, key);
    return 1;
}

bool randpool::save(const wxString& pool_path, const longnumber& key)
{
    if (needs_priming())
        return false;
    unsigned char k[kernel_bytes];
    const size_t kn = read_kernel(k, sizeof k) ? sizeof k : 0;
    longnumber file_state(8);
    {
        std::lock_guard<std::mutex> g(lock_);
        stir_locked(k, kn);
        secure_wipe(k, sizeof k);
        branch_locked(file_state);
    }
    return write_pool_file(file_state, pool_path, key);
}

// Splits the state into two one-way branches: one goes to the file (into
// file_state), the other stays in memory and serves the rest of this session.
void randpool::branch_locked(longnumber& file_state)
{
    file_state.set_secret(true);
    file_state.assign(state_, 0);
    const longnumber to_file = tag_number('F');
    const longnumber to_memory = tag_number('M');
    file_state.develop_salt(2, &to_file, state_.capacity, 0, 0);
    state_.develop_salt(2, &to_memory, state_.capacity, 0, 0);
    const bool served = derive_output_locked();
    step_ = 0;
    read_pos_ = served ? 0 : output_bytes;
    set_remix_interval_locked();
}

namespace {

// Enciphers the file's branch of the state and writes it. The writer goes
// through a temporary file in the same folder and renames it over the pool
// file only when it is wholly written; its messages name the pool file.
// Runs without the pool's lock: its messages may open windows, and nothing
// else should wait for the disk.
bool write_pool_file(longnumber& file_state, const wxString& pool_path, const longnumber& key)
{
    const bool written = file_state.lonu_encipher(key, translated(pool_cipher_name)) &&
                         file_state.save_lonufil(pool_path) == 1;
    file_state.clear();
    return written;
}

} // namespace

int randpool::prime(const wxString& pool_path, const longnumber* key)
{
    if (key && !pool_path.empty() && wxFileExists(pool_path) && load(pool_path, *key))
        return 1;
    auto stored = [&] {
        if (key && !pool_path.empty()) {
            longnumber file_state(8);
            {
                std::lock_guard<std::mutex> g(lock_);
                branch_locked(file_state);
            }
            write_pool_file(file_state, pool_path, *key);
        }
        return 1;
    };
    if (!priming_asks.load())
        return prime_from_kernel() ? stored() : 0;
    newsbox(translated("Random Pool needs secure initialisation for proper hatching!\n"
                       "Please choose a file with irregular content (a photo, music, an archive)\n"
                       "and then type some random characters."));
    for (int attempt = 1; attempt <= priming_attempts; ++attempt) {
        const wxString left =
            wxString::Format(translated("Attempt %d of %d."), attempt, priming_attempts);
        const wxString file = ask_file(nullptr, open_question(priming_file_prompt(attempt), wxString(), wxString()));
        if (file.empty()) {
            throwmsg(translated("No file chosen.\n") + left, 3);
            continue;
        }
        wxString text;
        // The characters feed the pool: they are not echoed.
        if (!ask_passphrase(nullptr, priming_text_prompt(attempt), text)) {
            throwmsg(translated("No characters typed.\n") + left, 3);
            continue;
        }
        const int ok = prime_from(file, text);
        text.assign(text.length(), wxUniChar('x'));
        if (!ok)
            continue;
        throwmsg(translated("Random Pool initialised."), 2);
        return stored();
    }
    throwmsg(translated("Random Pool could not be initialised.\nThe program is closing down."), 5);
    return 0;
}
