/*
 * Writes and reads cipher files made of a text header, an optional run of random filler and the
 * enciphered body. A passphrase and the header's salt are stretched into one derived key; from it
 * come the cipher key, with the nonce the MAC key, and the key that hides the filler's length.
 * Enciphering writes the body first, behind reserved room, because the header carries the body's
 * MAC. ciph_decipher goes the other way: header, key, filler length, MAC, and only then the body.
 * A header without a MAC leads, after a question, to ciph_decipher_no_mac.
 */
#include "filecipher/formats/ciph_file.h"
#include "core/files/temporary_files.h"
#include "bignum/ct_compare.h"
#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/mixing/develop.h"
#include "core/files/file_names.h"
#include "core/files/file_reader.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/secure_memory.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/sha2_adapter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// A task on a thread of its own, joined when the object goes; with no
// thread to be had (or asked not to), running() is false and nothing runs.
class background_mac {
public:
    template <class Task>
    background_mac(bool wanted, Task&& task)
    {
        if (!wanted)
            return;
        // std::thread throws system_error when no thread can be started; caught here, it leaves
        // thread_ empty and ciph_encipher hashes the finished body instead.
        try {
            thread_ = std::thread(std::forward<Task>(task));
        } catch (const std::system_error&) {
        }
    }
    ~background_mac()
    {
        // Destroying a joinable std::thread ends the program, so the join has to come first; it
        // also makes the task's results readable by the owner afterwards.
        if (thread_.joinable())
            thread_.join();
    }
    background_mac(const background_mac&) = delete;
    background_mac& operator=(const background_mac&) = delete;
    // Tells whether a thread was started, not whether its task is still at work: a finished thread
    // stays joinable until it is joined.
    bool running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// The dialog's spin offers 0 to 800; a header asking for more would stretch
// for ever.
constexpr int stretch_limit = 800;

bool ends_with(const wxString& text, const char* ending)
{
    const wxString e = translated(ending);
    return text.length() >= e.length() ? text.Right(e.length()) == e : text == e;
}

void show_missing()
{
    throwmsg(translated("File does not exist!\n Do nothing."), 4);
}

// The derived key: kyprep's output, its first ciph_key_length bytes handed on.
struct derived_key {
    longnumber value{8};
    secure_bytes bytes;
    derived_key() { value.set_secret(true); }
    ~derived_key() { value.clear(); }
    // Cuts the passphrase at ciph_passphrase_limit and wipes that copy before looking at the
    // result, so a failed run leaves it wiped too. Both directions must pass the same salt,
    // stretch and legacy to get the same key.
    bool make(const wxString& passphrase, longnumber& salt, int stretch, bool legacy)
    {
        wxString pass = passphrase.Left(ciph_passphrase_limit);
        const bool ok = kyprep(value, pass, &salt, &stretch_domain, stretch, ciph_key_length, legacy);
        wipe_text(pass);
        if (!ok) {
            newsbox(translated("Fatal error in kyprep!!"));
            return false;
        }
        value.setsize(1);
        bytes = secure_bytes(ciph_key_length);
        if (bytes.size() != ciph_key_length)
            return false;
        std::memcpy(bytes.data(), value.digits, std::min<size_t>(value.capacity, ciph_key_length));
        return true;
    }
};

bool read_salt(const std::string& token, longnumber& salt)
{
    // Parsed into a number of its own, so the caller's salt stays as it was when the token is no
    // hex.
    longnumber s(8);
    if (!s.from_hex(token_text(token)))
        return false;
    s.setsize(1);
    salt = s;
    return true;
}

uint64_t file_length(const wxString& path)
{
    // An empty file, a missing one and a name that cannot be converted all give 0, so callers
    // cannot tell them apart from this value.
    struct stat st;
    const std::string n = narrow_file_name(path);
    return !n.empty() && ::stat(n.c_str(), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

// The header's reading messages; false for every stop.
bool report(ciph_read result)
{
    switch (result) {
    case ciph_read::ok:
        return true;
    case ciph_read::no_salt:
        throwmsg(translated("error reading salt"), 4);
        break;
    case ciph_read::no_algo:
        throwmsg(translated("error reading algo"), 4);
        break;
    case ciph_read::no_stretch:
        throwmsg(translated("error reading stretch"), 4);
        break;
    case ciph_read::no_domain:
        throwmsg(translated("error reading stretch_ell id"), 4);
        break;
    case ciph_read::broken:
        throwmsg(translated("Warning, broken header file!\nAborting."), 2);
        break;
    case ciph_read::no_mac_type:
        throwmsg(translated("error reading MAC type\n will not decipher."), 4);
        break;
    case ciph_read::no_mac_value:
        throwmsg(translated("error reading MAC value\n will not decipher."), 2);
        break;
    case ciph_read::no_nonce:
        throwmsg(translated("error reading nonce value\n will not decipher."), 2);
        break;
    }
    return false;
}

void warn_domain(const ciph_header& head)
{
    // Only a warning: derived_key::make stretches over stretch_domain whatever the header names,
    // so a file made over another domain is tried with this one all the same.
    if (token_text(head.domain) != stretch_domain.name)
        newsbox(translated("Serious warning!\33n stretcher ellipse mismatch.\nkeypreparation will probably fail!"));
}

// Seeks and reads the header of F; false after the message of the stop.
bool open_header(const wxString& path, ciph_header& head, int64_t& offset, const wxString& open_failure)
{
    std::string bytes;
    switch (find_header_end(path, header_search_limit, offset, bytes)) {
    case header_search::found:
        break;
    case header_search::not_found:
        throwmsg(translated("header mark not found!\naborting"), 5);
        return false;
    case header_search::not_opened:
        throwmsg(open_failure, 4);
        return false;
    }
    return report(read_ciph_header(bytes, head));
}

bool decipher_body(const wxString& path, int64_t offset, const ciph_row& row, const derived_key& key,
                   const char* done_text)
{
    // Takes the five characters of "_ciph" off: "notes.txt_ciph" gives "notes.txt". A shorter path
    // gives an empty name, which the check below turns into a failure.
    const wxString out = path.Left(path.length() >= 5 ? path.length() - 5 : 0);
    // The plaintext is made under a name of its own; a file of the stored
    // name is then kept as "_old", never overwritten.
    work_file plain;
    const std::string narrow_in = narrow_file_name(path);
    // The offset is checked against INT32_MAX before the cast, which would otherwise start the
    // decipherment at a wrong place. The tests run left to right, so decipher_file runs only once
    // the work file is made.
    if (narrow_in.empty() || narrow_file_name(out).empty() || offset > INT32_MAX || !plain.make(out) ||
        !decipher_file(int32_t(offset), narrow_in, narrow_file_name(plain.name()), key.bytes.data(),
                       int(ciph_key_length), row.p, row.r, row.h, 1, &row, true)) {
        newsbox(translated("deciphering FAILED!"));
        return false;
    }
    wxString kept;
    if (!plain.rename_keeping_existing(out, kept)) {
        newsbox(translated("Sorry renaming unseccessful"));
        return false;
    }
    if (!kept.empty())
        newsbox(translated("Attention, File with orig name already exists\nkept it as ") + kept);
    throwmsg(translated(done_text), 1);
    return true;
}

} // namespace


const ciph_row* ciph_row_at(int index)
{
    return index >= 0 && index < ciph_row_count ? cipher_row_at(index) : nullptr;
}

const ciph_row* ciph_row_of(const wxString& name, bool legacy)
{
    const cipher_row* row = find_cipher(name);
    if (!row || !row->choice || (legacy && !row->legacy_header))
        return nullptr;
    return row;
}

// Mixes the nonce into a copy of the derived key and takes at most h bytes of the result.
// co_develop_ln2_chk changes its buffer in place, so working on derived itself would change the
// caller's key.
bool ciph_mac_key(longnumber& derived, longnumber& nonce, int h, longnumber& mac_key)
{
    derived.setsize(1);
    nonce.setsize(1);
    const size_t n = derived.len;
    secure_bytes copy(std::max<size_t>(n, 1));
    if (copy.empty())
        return false;
    std::memcpy(copy.data(), derived.digits, n);
    if (!co_develop_ln2_chk(copy.data(), int(n), nonce.digits, int(nonce.len), 2, 3, 1))
        return false;
    mac_key.set_secret(true);
    mac_key.clear();
    if (h < 1 || !mac_key.resize(uint32_t(h), 0))
        return false;
    mac_key.clear();
    std::memcpy(mac_key.digits, copy.data(), std::min<size_t>(n, size_t(h)));
    mac_key.setsize(1);
    return true;
}

// Authenticates the cipher's name together with the body's MAC: the message is the name, a zero
// byte and 48 MAC bytes, for "flight" 6 + 1 + 48 = 55 bytes. The zero byte marks where the name
// ends.
bool ciph_bound_mac(const longnumber& body_mac, const longnumber& mac_key, const wxString& name,
                    longnumber& out)
{
    constexpr size_t mac_bytes = 48;
    const std::string text = utf8_of(name);
    secure_bytes message(text.size() + 1 + mac_bytes);
    if (message.size() != text.size() + 1 + mac_bytes || !mac_key.digits || mac_key.capacity == 0)
        return false;
    std::memcpy(message.data(), text.data(), text.size());
    message[text.size()] = 0;
    std::memset(message.data() + text.size() + 1, 0, mac_bytes);
    if (body_mac.digits)
        std::memcpy(message.data() + text.size() + 1, body_mac.digits, std::min<size_t>(body_mac.len, mac_bytes));
    unsigned char tag[64];
    // The key is taken at its full capacity, not at len, so writer and reader must both size it
    // through ciph_mac_key with the same h.
    bool ok = sha4_hmac(mac_key.digits, mac_key.capacity, message.data(), message.size(), tag, 1) == 0;
    // Keeps 48 bytes, at most 96 hex digits, the width ciph_encipher reserves in its header.
    ok = ok && out.from_bytes(tag, int(mac_bytes));
    secure_wipe(tag, sizeof tag);
    if (ok)
        out.setsize(1);
    return ok;
}

ciph_mac_match ciph_check_mac(const longnumber& body_mac, const longnumber& stored, const longnumber& mac_key,
                              const wxString& name)
{
    longnumber bound(8);
    if (ciph_bound_mac(body_mac, mac_key, name, bound) && ct_equal(bound, stored))
        return ciph_mac_match::bound;
    // Older files: only the MAC hash and h tie the body to its cipher.
    return ct_equal(body_mac, stored) ? ciph_mac_match::unbound : ciph_mac_match::none;
}

// Collects the other rows that share both h and the MAC hash. ciph_mac_key depends on the cipher
// only through h, so a name exchanged among these rows leaves the body's MAC valid, which is what
// ciph_decipher asks about.
std::vector<const ciph_row*> ciph_siblings(const ciph_row& row)
{
    std::vector<const ciph_row*> out;
    for (int i = 0; i < ciph_row_count; ++i) {
        const ciph_row* other = ciph_row_at(i);
        if (other != &row && other->h == row.h && std::strcmp(other->mac_hash, row.mac_hash) == 0)
            out.push_back(other);
    }
    return out;
}

wxString ciph_unverified_name_question(const ciph_row& row)
{
    wxString others;
    for (const ciph_row* other : ciph_siblings(row))
        others += (others.empty() ? wxString() : translated(", ")) + translated(other->name);
    return translated("The cipher name \"") + translated(row.name) +
           translated("\" of this older cipher file cannot be verified:\n"
                      "its MAC does not bind the name, and a file renamed\nfrom ") +
           others +
           translated(" passes the same check\nand deciphers into wrong bytes.\n\nDecipher it as \"") +
           translated(row.name) + translated("\" anyway?");
}

bool ciph_camouflage_key(longnumber& derived, longnumber& camouflage_key)
{
    derived.setsize(1);
    camouflage_key.set_secret(true);
    // Worked on in a number of its own, so derived stays the key ciph_mac_key starts from
    // afterwards. No nonce goes in, so ciph_decipher can rebuild this key before the nonce is
    // parsed.
    camouflage_key.assign(derived, 0);
    camouflage_key.setsize(1);
    if (!develop_ln2(camouflage_key.digits, int(camouflage_key.len), 3, 3, 3, 3))
        return false;
    camouflage_key.setsize(1);
    return true;
}

// Grows the filler with the square root of the file length, scaled by two random bytes, and adds
// up to 255 more. For length 1000000, b1 128, b2 0 and b3 5: r16 is 32768, the root 1279.9 is cut
// to 1279, and the count is 1284. A length of 0 leaves just b3.
int32_t ciph_camouflage_count(uint64_t length, int b1, int b2, int b3)
{
    const double r16 = 256.0 * (b1 & 255) + (b2 & 255);
    double root = std::floor(std::sqrt(r16 * double(length) / 20003.0));
    // Far beyond any real file: the count stays an int.
    root = std::min(root, double(INT32_MAX - 255));
    // The cap at INT32_MAX - 255 leaves room for the largest b3, so this sum cannot overflow.
    return int32_t(root) + (b3 & 255);
}

// Hides count in the lowest four bytes of a random number, lowest byte first, and enciphers the
// whole: 1284 is 0x504 and is stored as 4, 5, 0, 0. The random bytes above make equal counts look
// different.
bool ciph_camouflage_value(int32_t count, longnumber& random, longnumber& camouflage_key, wxString& hex)
{
    random.setsize(1);
    if (random.capacity < 4 && !random.resize(4, 0))
        return false;
    const uint32_t c = uint32_t(count);
    for (int i = 0; i < 4; ++i)
        random.digits[i] = (unsigned char)(c >> (8 * i));
    random.setsize(1);
    if (!random.lonu_encipher(camouflage_key, translated("flightx")))
        return false;
    hex = hex_of(random);
    return true;
}

// Undoes ciph_camouflage_value with the same key and byte order. A wrong key need not be noticed
// here: it can yield some other count, perhaps a negative one, and the caller must check the
// range.
bool ciph_camouflage_recover(const wxString& hex, longnumber& camouflage_key, int32_t& count)
{
    longnumber v(8);
    if (!v.from_hex(hex))
        return false;
    v.setsize(1);
    if (!v.lonu_decipher(camouflage_key, translated("flightx")))
        return false;
    v.makeroom(4);
    if (v.capacity < 4)
        return false;
    uint32_t c = 0;
    for (int i = 0; i < 4; ++i)
        c |= uint32_t(v.digits[i]) << (8 * i);
    count = int32_t(c);
    return true;
}

// Reads the fields in the order header_with writes them, each stop with a result of its own for
// report. out keeps the fields read before a stop, so it counts only after ok.
ciph_read read_ciph_header(const std::string& header, ciph_header& out)
{
    // Tokens are cut at their width, as the headers have always been read.
    text_scan in(header);
    if (!in.literal("salt: ") || !in.token_cut(out.salt, 400))
        return ciph_read::no_salt;
    in.skip_space();
    if (!in.literal("algo: ") || !in.token_cut(out.algo, 400))
        return ciph_read::no_algo;
    in.skip_space();
    // Takes 0 to 800; a stretch of 801 stops here, before any key is derived.
    if (!in.literal("stretch: ") || in.integer(out.stretch) != text_scan::number_read::value ||
        out.stretch < 0 || out.stretch > stretch_limit)
        return ciph_read::no_stretch;
    in.skip_space();
    if (!in.token_cut(out.domain, 400))
        return ciph_read::no_domain;
    in.skip_space();
    if (!in.token_cut(out.mac_token, 10))
        return ciph_read::broken;
    in.skip_space();
    // The token behind the domain decides the kind of file: anything but the MAC word ends the
    // reading with ok, has_mac false and the remaining fields not filled.
    out.has_mac = out.mac_token == utf8_of(translated("MAC:"));
    if (!out.has_mac)
        return ciph_read::ok;
    if (!in.token_cut(out.mac_hash, 400))
        return ciph_read::no_mac_type;
    if (!in.token_cut(out.mac_value, 1000))
        return ciph_read::no_mac_value;
    if (!in.literal(" nonce: ") || !in.token_cut(out.nonce, 1000))
        return ciph_read::no_nonce;
    in.skip_space();
    // The filler's field is optional: without it has_plsc is false and the body starts right
    // behind the header.
    out.has_plsc = in.literal(" plsc: ") && in.token_cut(out.plsc, 1000);
    return ciph_read::ok;
}

// Checks and questions come first, then the keys, the body with its MAC and last the header. The
// target "_ciph" name is touched only at the end, by a rename or a splice.
ciph_outcome ciph_encipher(const ciph_encipher_request& request)
{
    const wxString& f = request.path;
    if (!regular_file_exists(f)) {
        show_missing();
        return ciph_outcome::stopped;
    }
    // A "_ciph" made before, perhaps under another passphrase, is replaced
    // only after a yes, asked before any work; a no says nothing more.
    if (!may_write_cipher(request.parent, f + translated("_ciph")))
        return ciph_outcome::stopped;
    int32_t count = 0;
    longnumber camouflage_random(8);
    if (request.camouflage) {
        const uint64_t length = file_length(f);
        const int b1 = random_pool.getbyte(), b2 = random_pool.getbyte(), b3 = random_pool.getbyte();
        // The count is settled before the body is written, because the room in front of the body
        // includes it.
        count = ciph_camouflage_count(length, b1, b2, b3);
        camouflage_random.makerandom(32);
        camouflage_random.setsize(1);
    }
    if (ends_with(f, "ciph"))
        throwmsg(translated("warning: \nEnciphering a cipher !?!"), 4);
    if (f.length() > ciph_path_limit) {
        newsbox(translated("filename too long, aborting"));
        return ciph_outcome::stopped;
    }
    const std::string narrow = narrow_file_name(f);
    if (narrow.empty())
        return ciph_outcome::stopped;
    longnumber salt(8);
    salt.from_hex(request.salt_hex);
    salt.setsize(1);
    const ciph_row* row = ciph_row_at(request.row);
    if (!row) {
        newsbox(translated("No valid algorithm specified! \nAborting."));
        return ciph_outcome::stopped;
    }
    derived_key key;
    if (!key.make(request.passphrase, salt, request.stretch, request.legacy))
        return ciph_outcome::stopped;
    wxString plsc;
    if (request.camouflage) {
        longnumber camouflage_key(8);
        const bool ok = ciph_camouflage_key(key.value, camouflage_key) &&
                        ciph_camouflage_value(count, camouflage_random, camouflage_key, plsc);
        camouflage_key.clear();
        if (!ok)
            return ciph_outcome::stopped;
    }
    const wxString name = translated(row->name);
    longnumber nonce(8);
    // A fresh nonce for each run gives each file its own MAC key, even under the same passphrase
    // and salt.
    nonce.makerandom(48);
    nonce.setsize(1);
    longnumber mac_key(8);
    if (!ciph_mac_key(key.value, nonce, row->h, mac_key)) {
        throwmsg(translated("error in co_develop_ln2)"), 4);
        return ciph_outcome::stopped;
    }
    const wxString hash = translated(row->mac_hash);
    const std::string terminator = utf8_of(header_terminator());
    // Everything before the body is known now but the MAC's digits: the body
    // is written behind room for a header whose MAC has all its 96 digits,
    // and the header goes into that room afterwards.
    const auto header_with = [&](const std::string& mac_hex) {
        // Called twice, with 96 zeros to measure the room and with the real MAC; every other field
        // must come out the same both times, or the body would not sit right behind the header.
        std::string header = "salt: " + utf8_of(request.salt_hex) + " \n";
        header += "algo: " + utf8_of(name) + " \n";
        header += "stretch: " + std::to_string(request.stretch) + " " + utf8_of(stretch_domain.name) + " \n";
        header += "MAC: " + utf8_of(hash) + "  " + mac_hex + " \n";
        header += "nonce: " + utf8_of(hex_of(nonce)) + " \n";
        if (request.camouflage)
            header += "plsc: " + utf8_of(plsc) + " \n";
        return header;
    };
    // With a header of 400 bytes, a terminator of 20 and a count of 1284, say, the body starts at
    // 1704.
    const uint64_t room = header_with(std::string(96, '0')).size() + terminator.size() + uint64_t(count);
    // The header's work file is made only when the MAC is short (one run in
    // a few hundred): what a killed run left of it goes at every run.
    remove_leftovers_of(narrow_file_name(header_file_base(f)));
    // The body is staged under a name of our own: a user's "notes.txt_lc"
    // is neither overwritten nor deleted.
    work_file body;
    longnumber mac(8), bound(8);
    // header_mac takes the start of the body as 32 bits, hence the limit; a failed start here
    // skips the enciphering below.
    bool enciphered = room <= UINT32_MAX && body.make(f + translated(row->suffix));
    // The MAC hash reads the body behind its writer on a thread of its own,
    // so that the two take the time of the slower; its value counts only
    // for a body of the length it was told.
    uint64_t body_length = 0;
    const bool follow = enciphered && enciphered_length(row, row->h, file_length(f), body_length);
    bool followed = false;
    {
        file_growth growth;
        // Declared after growth, so it is joined before growth goes; followed and mac are read
        // only after this block, when the thread is done.
        background_mac mac_thread(follow, [&] {
            const std::string reach = growth.name();
            if (reach.empty())
                return;
            follow_growth scope(growth, reach, room + body_length);
            followed = header_mac(mac, wide_file_name(reach), mac_key, row->h, hash, uint32_t(room));
        });
        enciphered = enciphered && encipher_file_to(narrow, body.name(), key.bytes.data(), int(ciph_key_length),
                                                    row->p, row->r, row->h, 1, row, true, room,
                                                    mac_thread.running() ? &growth : nullptr);
        // Wakes a hash still waiting for a body that never started.
        growth.ended(false);
    }
    show_queued_messages();
    if (!enciphered) {
        mac_key.clear();
        newsbox(translated("enciphering FAILED!"));
        return ciph_outcome::stopped;
    }
    throwmsg(translated("enciphered"), 1);

    followed = followed && file_length(body.name()) == room + body_length;
    // A hash that did not run, failed or saw a body of another length is made good here by reading
    // the finished body once more.
    const bool computed = (followed || header_mac(mac, body.name(), mac_key, row->h, hash, uint32_t(room))) &&
                          ciph_bound_mac(mac, mac_key, name, bound);
    mac_key.clear();
    if (!computed)
        return ciph_outcome::stopped;
    const std::string header = header_with(utf8_of(hex_of(bound)));
    const wxString target = f + translated("_ciph");
    // True when the MAC has all 96 digits; the front then fills the room to the last byte and ends
    // where the body begins.
    if (header.size() + terminator.size() + uint64_t(count) == room) {
        std::string front = header + terminator;
        for (int i = 0; i < count; ++i) {
            const int b = random_pool.getbyte();
            if (b < 0) {
                throwmsg(translated("Error!\nFailed to create ciph-file from components"), 20);
                return ciph_outcome::join_failed;
            }
            front += char(static_cast<unsigned char>(b));
        }
        // A target that is the plain file itself, through a link for instance, would be lost by
        // the rename.
        if (same_file(target, f) || !body.fill_front(front) || !body.rename_to(target)) {
            throwmsg(translated("Error!\nFailed to create ciph-file from components"), 20);
            return ciph_outcome::join_failed;
        }
    } else {
        // A MAC with leading zero bytes has fewer digits: the header is
        // shorter than its room, and the file is joined from the pieces.
        work_file head;
        if (!head.make(header_file_base(f), &header)) {
            newsbox(translated("Error! opening prepend-file failed!?!"));
            return ciph_outcome::stopped;
        }
        // room tells the splice how much of the body file to leave out, since the reserved front
        // was never filled in.
        if (!splice_files_term(head.name(), body.name(), target, header_terminator(), count, room)) {
            throwmsg(translated("Error!\nFailed to create ciph-file from components"), 20);
            return ciph_outcome::join_failed;
        }
    }
    throwmsg(translated("salted and stretched cipher *_ciph created \nnext to original file!"), 2);
    return ciph_outcome::written;
}

bool ciph_decipher(const ciph_decipher_request& request, longnumber* header_salt)
{
    const wxString& f = request.path;
    if (!ends_with(f, "ciph"))
        throwmsg(translated("warning: \nDeciphering a non-cipher !?!"), 4);
    if (f.length() > ciph_path_limit) {
        newsbox(translated("filename too long, aborting"));
        return false;
    }
    if (!regular_file_exists(f)) {
        show_missing();
        return false;
    }
    ciph_header head;
    int64_t offset = 0;
    longnumber salt(8);
    if (!open_header(f, head, offset, translated("Error: couldnt open file: ") + f + translated("\n aborting")))
        return false;
    if (!read_salt(head.salt, salt))
        return false;
    // Handed out before the passphrase is tested, so the caller has the salt even when the
    // decipherment fails later.
    if (header_salt)
        *header_salt = salt;
    warn_domain(head);
    if (!head.has_mac) {
        throwmsg(translated("Warning, no integrity check possible"), 2);
        // Without a MAC nothing shows a wrong passphrase or a changed file.
        if (!ask_yes_no(translated("This cipher file carries no integrity check (MAC).\nA changed file or a wrong "
                                   "password cannot be detected.\nDecipher it anyway?"),
                        true))
            return false;
        return ciph_decipher_no_mac(request, header_salt);
    }
    const wxString name = token_text(head.algo);
    const ciph_row* row = ciph_row_of(name);
    if (!row) {
        newsbox(translated("No valid or known algorithm specified! \nAborting."));
        return false;
    }
    derived_key key;
    if (!key.make(request.passphrase, salt, head.stretch, request.legacy))
        return false;
    const uint64_t length = file_length(f);
    const wxString rejected = translated("Wrong password or violation of ciphertext integrity!\ndeciphering rejected!");
    if (head.has_plsc) {
        longnumber camouflage_key(8);
        int32_t count = 0;
        const bool ok = ciph_camouflage_key(key.value, camouflage_key) &&
                        ciph_camouflage_recover(token_text(head.plsc), camouflage_key, count);
        camouflage_key.clear();
        // A count that puts the body outside the file is a wrong key or a forgery.
        if (!ok || count < 0 || uint64_t(offset) + uint64_t(count) > length) {
            // With offset 420 and count 1284 in a file of 1500 bytes the body would start at 1704.
            // The text is the one a failed MAC gives, so the two cases look alike to the user.
            throwmsg(rejected, 2);
            return false;
        }
        throwmsg(translated("found PLSC"), 1);
        offset += count;
    }
    longnumber nonce(8), stored(8), mac_key(8), mac(8);
    // A nonce or MAC that is no hex is not reported by itself: values_read turns the match into
    // none below.
    const bool values_read = nonce.from_hex(token_text(head.nonce)) && stored.from_hex(token_text(head.mac_value));
    stored.setsize(1);
    if (!ciph_mac_key(key.value, nonce, row->h, mac_key)) {
        throwmsg(translated("error in co_develop_ln2)"), 4);
        return false;
    }
    // The writer always takes the cipher's own hash: another one is an edited header.
    const wxString hash = translated(row->mac_hash);
    if (token_text(head.mac_hash) != hash) {
        mac_key.clear();
        throwmsg(rejected, 2);
        return false;
    }
    // An offset above INT32_MAX does not fit the 32-bit offset of the decipherment, so it leaves
    // computed false and the file is rejected.
    const bool computed = offset <= INT32_MAX && header_mac(mac, f, mac_key, row->h, hash, uint32_t(offset));
    const ciph_mac_match match =
        values_read && computed ? ciph_check_mac(mac, stored, mac_key, name) : ciph_mac_match::none;
    mac_key.clear();
    if (match == ciph_mac_match::none) {
        throwmsg(rejected, 2);
        return false;
    }
    // An older file vouches for its body, not for the cipher it names: a
    // plaintext that cannot be vouched for is written only when the user
    // takes the risk.
    if (match == ciph_mac_match::unbound && !ciph_siblings(*row).empty() &&
        !ask_yes_no(ciph_unverified_name_question(*row), true))
        return false;
    // Reached only after the stored MAC has matched; no plaintext is made before this line.
    return decipher_body(f, offset, *row, key, "deciphered.");
}

// Asks no question itself: a caller that wants the user's consent gets it first, as ciph_decipher
// does. The header is read here from the start, and header_salt is filled from it again.
bool ciph_decipher_no_mac(const ciph_decipher_request& request, longnumber* header_salt)
{
    const wxString& f = request.path;
    if (!ends_with(f, ".ciph"))
        throwmsg(translated("warning: \nDeciphering a non-cipher !?!"), 4);
    if (f.length() > ciph_path_limit) {
        newsbox(translated("filename too long, aborting"));
        return false;
    }
    if (!regular_file_exists(f)) {
        show_missing();
        return false;
    }
    ciph_header head;
    int64_t offset = 0;
    longnumber salt(8);
    if (!open_header(f, head, offset, translated("error opening head-file of cipher")))
        return false;
    if (!read_salt(head.salt, salt))
        return false;
    if (header_salt)
        *header_salt = salt;
    warn_domain(head);
    throwmsg(translated("Warning, no integrity check possible"), 2);
    // true lets through only rows that allow the legacy header; the others end in the message
    // below.
    const ciph_row* row = ciph_row_of(token_text(head.algo), true);
    if (!row) {
        newsbox(translated("No valid or known algorithm specified! \nAborting."));
        return false;
    }
    derived_key key;
    if (!key.make(request.passphrase, salt, head.stretch, false))
        return false;
    return decipher_body(f, offset, *row, key, "deciphered");
}

// Shows the first 8 of the 32 bytes of the SHA-256 of the derived key as 16 hex digits, so equal
// inputs can be recognised without showing the key. fingerprint is left alone when a step fails.
bool ciph_key_fingerprint(const wxString& passphrase, const wxString& salt_hex, int stretch, bool legacy,
                          wxString& fingerprint)
{
    longnumber salt(8);
    salt.from_hex(salt_hex);
    salt.setsize(1);
    derived_key key;
    if (!key.make(passphrase, salt, stretch, legacy))
        return false;
    unsigned char digest[32];
    sha2_context ctx;
    bool ok = sha2_starts(ctx, 0) == 0;
    ok = ok && sha2_update(ctx, key.bytes.data(), key.bytes.size()) == 0;
    ok = ok && sha2_finish(ctx, digest) == 0;
    if (!ok) {
        sha2_free(ctx);
        return false;
    }
    static const char hexdigits[] = "0123456789abcdef";
    fingerprint.clear();
    for (int i = 0; i < 8; ++i) {
        fingerprint += wxUniChar(hexdigits[digest[i] >> 4]);
        fingerprint += wxUniChar(hexdigits[digest[i] & 15]);
    }
    secure_wipe(digest, sizeof digest);
    return true;
}
