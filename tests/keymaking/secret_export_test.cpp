// The private-key export file: its bytes, round trips through the one
// reader, the refusals of both sides, the frozen files of
// tests/data/keymaking, and the key store's import of an export.
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "filecipher/lock/unlock_file.h"
#include "keymaking/secret_export.h"
#include "keystore/globals.h"
#include "keystore/private_import.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>

namespace {

// 64 hex digits, so 32 bytes. It is below q of p256r1, as the tests get it back unreduced.
const char* const d32 = "3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170f1e2d3c4";

std::string priv_name(const std::string& id)
{
    return "\n id: " + id + "  Name: H  ";
}
std::string pub_name(const std::string& id)
{
    return "id: " + id + "  Name: H  \n";
}

// Names with a leading dot are left out, and with them the "." and ".." that readdir reports.
// readdir promises no order, so the names are sorted to make the lists comparable. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> folder(const std::string& path)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The other built-in domains listed beside cur_domain for a test's length.
struct listed_domains {
    // An import looks up the domains named in a file by their names, so they have to be listed
    // before a test can read back a key on them.
    listed_domains()
    {
        for (const std::string& n : builtin_names()) {
            ellipdomain dom = builtin_domain(n);
            domain_list.add(&dom, false);
        }
    }
    // domain_list is shared by the tests of the program, so the entries must not stay behind.
    ~listed_domains()
    {
        for (const std::string& n : builtin_names())
            domain_list.remove_by_name(n);
    }
};

// The members are built in the order they are declared and torn down in reverse. The domains are
// thus listed before the store is set up and stay listed until it and the folder are gone.
struct export_fixture {
    listed_domains domains;
    key_store store;
    temp_dir tray;
    explicit export_fixture(const std::string& priv_names = "  ", const std::string& pub_names = "  ")
        : store(priv_names, "  ", pub_names, "  ")
    {
    }
};

// Fills the four fields a user can type. The extension stays empty, and nothing is computed until
// the form reaches one of the calls under test.
key_form form_of(const std::string& id, const std::string& name, const std::string& domain, const std::string& d)
{
    key_form f;
    f.id = wxString::FromUTF8(id.c_str());
    f.name = wxString::FromUTF8(name.c_str());
    f.domain = wxString::FromUTF8(domain.c_str());
    f.secret = wxString(d);
    return f;
}

// The export of the form's key as N = base in the tray; 1 when written.
int export_as(key_form form, const std::string& base, const std::string& password, ellipdomain dom,
              std::string* messages = nullptr)
{
    // The key starts out blank, so what is exported comes from the form's fields.
    ell_privkey key;
    message_log log;
    // Refused rows ask neither question.
    scripted_asker user;
    // An empty base makes the chooser return an empty path, which is how a test cancels it. Both
    // questions are marked maybe, as a refusal can come before either.
    user.passphrase(wxString::FromUTF8(password.c_str()), "Give key_export password:", false, scripted_asker::maybe)
        .file(wxString::FromUTF8(base.c_str()), "Choose folder and name for export (\".ciph\" will be added)",
              scripted_asker::maybe);
    // The number of rounds is handed in here and ends up in the file's header, where the first
    // test below expects to read 50.
    const int r = export_secret(form, dom, key, export_stretch_rounds);
    if (messages)
        *messages = log.all();
    return r;
}

// What an import leaves behind, gathered so that a test can look at the result, the key, the
// fields, the working domain and the messages together.
struct imported {
    int result = 0;
    ell_privkey key;
    key_form form;
    ellipdomain work;
    std::string messages;
};
// Runs an import over a key and a form that already hold something. A refusal can then be
// recognised by the ID "former" that is still there.
imported import_from(const std::string& path, const std::string& password)
{
    imported out;
    out.key.set(hexnum("0123456789abcdef0123456789abcdef"), cur_domain.name, "former", "Former");
    out.form = form_of("former", "Former", "p256r1", "0123456789abcdef0123456789abcdef");
    wxString pw = wxString::FromUTF8(password.c_str());
    // Messages reach the user in two ways, through the log and through boxes on standard output.
    // They are joined below with the log first, so a position in the joined text tells the order
    // in time just within one of the two.
    stdout_capture boxes; // the captioned boxes print
    message_log log;
    out.result = import_secret(out.form, out.work, out.key, wxString::FromUTF8(path.c_str()), pw);
    out.messages = log.all() + boxes.text();
    // import_secret gets the password by reference and has to empty it, whether the import
    // succeeds or not.
    EXPECT_TRUE(pw.empty() || password.empty());
    return out;
}

// p256r1 is what a default ellipdomain already is, so that name is not looked up among the
// built-in ones.
ellipdomain domain_named(const std::string& name)
{
    return name == "p256r1" ? ellipdomain() : builtin_domain(name);
}

// A d of q's byte length, below q and far from it: q's top byte, then
// zeros and a 5.
std::string full_length_d(const ellipdomain& dom)
{
    // The result has as many digits as q: 2 + (n - 3) + 1 = n. A q of a9fb57db would give
    // a9000005.
    const std::string h = hexof(dom.q_modul);
    return h.substr(0, 2) + std::string(h.size() - 3, '0') + "5";
}

} // namespace

TEST(export_secret, the_header_bytes_and_a_body_that_is_lock_files_record)
{
    export_fixture f;
    // Files with the intermediates' plain names stay as they are.
    const std::string n = f.tray.file("my key");
    for (const std::string& s : {std::string(""), std::string("pre"), std::string("_o5")})
        write_bytes(n + s, "keep " + s);
    ellipdomain dom;
    std::string said;
    ASSERT_EQ(export_as(form_of("my id", "Ann Lee", "p256r1", d32), n, "export words", dom, &said), 1) << said;
    EXPECT_NE(said.find("private key cipher created"), std::string::npos) << said;
    EXPECT_NE(said.find("Secret key exported to \n\n" + n + ".ciph"), std::string::npos) << said;
    for (const std::string& s : {std::string(""), std::string("pre"), std::string("_o5")})
        EXPECT_EQ(read_bytes(n + s), "keep " + s);
    // The one new name is "my key.ciph". The expected names stand in byte order, in which the dot
    // comes before the underscore and the underscore before the p.
    EXPECT_EQ(folder(f.tray.path()),
              (std::vector<std::string>{"my key", "my key.ciph", "my key_o5", "my keypre"}));

    const std::string bytes = read_bytes(n + ".ciph");
    ASSERT_EQ(bytes.compare(0, 6, "salt: "), 0);
    // The salt begins at offset 6, right after "salt: ", and runs to the next blank.
    const size_t salt_end = bytes.find(' ', 6);
    const std::string salt_hex = bytes.substr(6, salt_end - 6);
    // 64 bytes make 128 digits. The lower bound leaves room for four zero bytes at the top, which
    // the hex form drops: 128 - 8 = 120.
    EXPECT_GE(salt_hex.size(), 120u); // 64 random bytes, top ones may be zero
    EXPECT_LE(salt_hex.size(), 128u);
    const std::string header = "salt: " + salt_hex + " \nalgo: Tolvas_o5 \nstretch: 50 " +
                               std::string(stretch_domain.name.utf8_str()) + " \nend_header_info::";
    // Just the front of the file is compared, because the enciphered body follows directly after
    // the marker, without a line break.
    ASSERT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, 300);

    // The body deciphers, with the key kyprep gives, to the record.
    longnumber salt = hexnum(salt_hex), key(8);
    // kyprep is given a copy, which keeps the shared stretch_domain out of the call.
    ellipdomain sd;
    sd.assign(stretch_domain);
    // The key depends on the password and on what the header tells: the salt, the stretch domain
    // and the 50 rounds. A difference in one of them would make the body unreadable.
    ASSERT_TRUE(kyprep(key, "export words", &salt, &sd, 50, unsigned(login_key_length), false));
    temp_dir scratch;
    // The body is stored under the name with "_o5", while unlock_file is given the name without it
    // and leaves the plaintext there.
    write_bytes(scratch.file("r_o5"), bytes.substr(header.size()));
    {
        message_log quiet;
        ASSERT_TRUE(unlock_file(wxString::FromUTF8(scratch.file("r").c_str()), key, "Tolvas_o5", 0, 1));
    }
    const std::string record = read_bytes(scratch.file("r"));
    // The record has four labelled fields, each closed by a blank. That is why the blanks in "my
    // id" and "Ann Lee" have to become underscores before they are written.
    const std::string head = "id: my_id \nfullnam: Ann_Lee \ndomnam: p256r1 \nd: ";
    ASSERT_EQ(record.compare(0, head.size(), head), 0) << record;
    ASSERT_EQ(record.back(), ' ');
    // The final 1 taken off the length is the blank that closes the record.
    longnumber d = hexnum(record.substr(head.size(), record.size() - head.size() - 1));
    // Inside the record d is enciphered once more with the same key, so unlocking the file does
    // not yet show it.
    ASSERT_TRUE(d.lonu_decipher(key, "Tolvas_o5"));
    EXPECT_EQ(hexof(d), d32);
}

TEST(export_secret, round_trips_over_each_built_in_domain)
{
    export_fixture f;
    struct rt {
        std::string domain, id, name, d;
    };
    std::vector<rt> cases;
    // A d as long as the domain's q is used, so that the longest values a domain allows go through
    // the file.
    for (const std::string& name : builtin_names())
        cases.push_back({name, "key on " + name, "Holder Of " + name, full_length_d(domain_named(name))});
    cases.push_back({"p256r1", "short d", "S", "0102030405"}); // five bytes: no longer publicly known
    cases.push_back({"stretchdom_1024", "long d", "L", full_length_d(domain_named("stretchdom_1024"))});
    // Makes sure that this case really is the long one: 256 hex digits are 128 bytes.
    ASSERT_EQ(cases.back().d.size(), 256u); // a d of 128 bytes
    int i = 0;
    for (const rt& c : cases) {
        SCOPED_TRACE(c.id);
        const ellipdomain dom = domain_named(c.domain);
        const std::string n = f.tray.file("k" + std::to_string(i++));
        std::string said;
        ASSERT_EQ(export_as(form_of(c.id, c.name, c.domain, c.d), n, "pass words", dom, &said), 1) << said;
        const std::string bytes = read_bytes(n + ".ciph");
        imported in = import_from(n + ".ciph", "pass words");
        ASSERT_EQ(in.result, 1) << in.messages;
        EXPECT_EQ(hexof(in.key.d), c.d);
        // Blanks are not restored on the way back, so the key and the fields show the underscores.
        std::string under = c.id, holder = c.name;
        std::replace(under.begin(), under.end(), ' ', '_');
        std::replace(holder.begin(), holder.end(), ' ', '_');
        EXPECT_EQ(in.key.id.utf8_string(), under);
        EXPECT_EQ(in.key.name.utf8_string(), holder);
        EXPECT_EQ(in.form.id.utf8_string(), under);
        EXPECT_EQ(in.form.secret.utf8_string(), c.d);
        EXPECT_EQ(in.form.domain.utf8_string(), c.domain);
        EXPECT_EQ(in.work.name.utf8_string(), c.domain);
        EXPECT_NE(in.messages.find("Done, now don't forget to save locally!"), std::string::npos);
        // A is d G on the key's domain.
        ellpoint a(dom.d0);
        // Multiplying afresh checks that the import computed the public point from d, since the
        // file carries no coordinates. The copies keep the imported key out of the call.
        longnumber d(in.key.d);
        ellpoint::kmult(a, d, dom, 0);
        EXPECT_EQ(a.x.compare(in.key.a.x), 0);
        // The chosen file is left as it was.
        EXPECT_EQ(read_bytes(n + ".ciph"), bytes);
    }
    // Importing into the dialog fills the key and the form. The key store gains no file from it,
    // as saving is a separate step.
    EXPECT_EQ(f.store.names(), f.store.four_at_rest());
}

TEST(export_secret, two_exports_differ_and_import_to_one_key)
{
    export_fixture f;
    ellipdomain dom;
    const key_form form = form_of("twice", "T", "p256r1", d32);
    ASSERT_EQ(export_as(form, f.tray.file("a"), "same words", dom), 1);
    ASSERT_EQ(export_as(form, f.tray.file("b"), "same words", dom), 1);
    // Each export draws a new salt, so the derived key and with it the body differ although the
    // password and d are the same.
    EXPECT_NE(read_bytes(f.tray.file("a.ciph")), read_bytes(f.tray.file("b.ciph")));
    for (const char* n : {"a.ciph", "b.ciph"}) {
        imported in = import_from(f.tray.file(n), "same words");
        ASSERT_EQ(in.result, 1) << in.messages;
        EXPECT_EQ(hexof(in.key.d), d32);
        EXPECT_EQ(in.key.id, "twice");
    }
}

// The written count reads back; a hostile count far above it is refused
// before any stretching, the key and the form kept.
TEST(import_secret, a_stretch_far_above_the_written_one_is_refused)
{
    export_fixture f;
    ellipdomain dom;
    ASSERT_EQ(export_as(form_of("st", "S", "p256r1", d32), f.tray.file("a"), "words", dom), 1);
    const std::string good = read_bytes(f.tray.file("a.ciph"));
    const size_t at = good.find("stretch: 50 ");
    ASSERT_NE(at, std::string::npos);
    for (const char* count : {"801", "100000"}) {
        std::string bad = good;
        // "stretch: 50 " is 12 characters long. The new text is longer and shifts the rest of the
        // header, which does no harm because the fields are found by their labels and blanks and
        // the domain name after the count is kept.
        bad.replace(at, 12, std::string("stretch: ") + count + " ");
        write_bytes(f.tray.file("b.ciph"), bad);
        imported in = import_from(f.tray.file("b.ciph"), "words");
        EXPECT_EQ(in.result, 0) << count;
        EXPECT_NE(in.messages.find("error reading stretch"), std::string::npos) << in.messages;
        EXPECT_EQ(in.key.id, "former");
        EXPECT_EQ(read_bytes(f.tray.file("b.ciph")), bad);
    }
    // The untouched file still imports, so the refusals above came from the count and not from the
    // password or the body.
    imported in = import_from(f.tray.file("a.ciph"), "words");
    ASSERT_EQ(in.result, 1) << in.messages;
    EXPECT_EQ(hexof(in.key.d), d32);
}

TEST(export_secret, refusals_leave_nothing_behind)
{
    export_fixture f;
    ellipdomain dom;
    // This is the file the last row collides with. It must be alone in the folder and unchanged
    // after the rows have run.
    write_bytes(f.tray.file("taken.ciph"), "someone else's");
    const struct {
        key_form form;
        std::string base, password, message;
    } cases[] = {
        {form_of("ID?-3fa1", "Ann", "p256r1", d32), "a", "pw words", "Surely you don't want to export a key"},
        {form_of("ann", "NAME?", "p256r1", d32), "a", "pw words", "Surely you don't want to export a key"},
        {form_of("ann", "Ann", "p256r1", "07"), "a", "pw words", "publicly known"},
        {form_of("ann", "Ann", "p256r1", placeholder_scalar_hex), "a", "pw words", "publicly known"},
        {form_of("ann", "Ann", "p256r1", hexof(dom.q_modul)), "a", "pw words", "0 modulo the group order"},
        {form_of("ann", "Ann", "p256r1", "xyz"), "a", "pw words", "error reading elliptic privKey d"},
        {form_of("ann", "Ann", "p256r1", d32), "a", "", "Empty password - aborting"},
        {form_of("ann", "Ann", "p256r1", d32), "a", placeholder_passphrase_word, "reserved by the program"},
        {form_of("ann", "Ann", "p256r1", d32), "taken", "pw words", "Name collision for key cipher!"},
    };
    // Each row spoils one thing and leaves the rest usable, so the message found belongs to that
    // one cause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string said;
        EXPECT_EQ(export_as(c.form, c.base.empty() ? "" : f.tray.file(c.base), c.password, dom, &said), 0);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(folder(f.tray.path()), std::vector<std::string>{"taken.ciph"});
    }
    EXPECT_EQ(read_bytes(f.tray.file("taken.ciph")), "someone else's");
    // A cancelled chooser says nothing and makes nothing.
    std::string said;
    // The empty base stands for a cancelled chooser. The key and the password are good here, so
    // the export really gets as far as asking for a name.
    EXPECT_EQ(export_as(form_of("ann", "Ann", "p256r1", d32), "", "pw words", dom, &said), 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(folder(f.tray.path()), std::vector<std::string>{"taken.ciph"});
    // A name that only begins with "NAME?" passes.
    EXPECT_EQ(export_as(form_of("ann", "NAME?x", "p256r1", d32), f.tray.file("a"), "pw words", dom), 1);
}

TEST(import_secret, stretch_domains_passwords_and_markers)
{
    export_fixture f;
    ellipdomain dom;
    const key_form form = form_of("sd", "S", "p256r1", d32);
    const std::string before = std::string(stretch_domain.name.utf8_str());
    // An export made on another listed stretch domain.
    ellipdomain saved;
    // stretch_domain is shared by the whole program, so it is kept aside and put back right after
    // the one export that needs another value.
    saved.assign(stretch_domain);
    stretch_domain.set_stretchdom_253();
    ASSERT_EQ(export_as(form, f.tray.file("other"), "pw words", dom), 1);
    stretch_domain.assign(saved);
    {
        // By now stretch_domain is the usual one again, while the file names another. The import
        // finds that one by name in the list, uses it with a warning and leaves stretch_domain as
        // it was.
        imported in = import_from(f.tray.file("other.ciph"), "pw words");
        EXPECT_EQ(in.result, 1) << in.messages;
        EXPECT_NE(in.messages.find("Warning!\n unusual stretcher ellipse."), std::string::npos);
        EXPECT_EQ(stretch_domain.name.utf8_string(), before);
    }
    ASSERT_EQ(export_as(form, f.tray.file("plain"), "pw words", dom), 1);
    const std::string good = read_bytes(f.tray.file("plain.ciph"));
    std::string unknown = good;
    // The blanks around the name and the line break are part of the search, so it hits the end of
    // the stretch line and not some other place in the file.
    const std::string sname = " " + before + " \n";
    unknown.replace(unknown.find(sname), sname.size(), " nowhere \n");
    write_bytes(f.tray.file("unknown.ciph"), unknown);
    std::string no_marker = good;
    // The marker has 17 characters and so has its replacement, which leaves the length of the file
    // unchanged: just the marker itself is missing.
    no_marker.replace(no_marker.find("end_header_info::"), 17, "end_header_info;;");
    write_bytes(f.tray.file("nomark.ciph"), no_marker);
    const struct {
        const char* file;
        const char* password;
        const char* message;
    } cases[] = {
        {"unknown.ciph", "pw words", "Error: unknown stretch ellipse!,\naborting!"},
        {"plain.ciph", "wrong words", "could not unlock importfile!\n(wrong password or damaged file)\nDo nothing!"},
        {"plain.ciph", "", "Empty passphrase - aborting"},
        {"nomark.ciph", "pw words", "Splicing cipher file not successful"},
        {"missing.ciph", "pw words", "importfile doesn't exist!"},
        {"", "pw words", "importfile doesn't exist!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> files = folder(f.tray.path());
        // An empty name is passed on as an empty path. Joined to the folder it would name the
        // folder instead.
        imported in = import_from(*c.file ? f.tray.file(c.file) : "", c.password);
        EXPECT_EQ(in.result, 0);
        EXPECT_NE(in.messages.find(c.message), std::string::npos) << in.messages;
        // The former key and its fields are kept; nothing is left behind.
        EXPECT_EQ(in.key.id, "former");
        EXPECT_EQ(in.form.secret, "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(folder(f.tray.path()), files);
        EXPECT_EQ(f.store.names(), f.store.four_at_rest());
    }
    EXPECT_EQ(read_bytes(f.tray.file("plain.ciph")), good);
    // A wrong password is one refusal, not one per step that failed below.
    const imported wrong = import_from(f.tray.file("plain.ciph"), "wrong words");
    // The whole text is compared here, not searched as in the rows. The log comes first in it, so
    // starting with the box's caption also shows that the log stayed empty.
    EXPECT_EQ(wrong.messages, "Message\ncould not unlock importfile!\n(wrong password or damaged file)\nDo nothing!");
}

TEST(import_secret, an_unknown_key_domain_gives_both_messages_and_keeps_the_former_key)
{
    export_fixture f;
    ellipdomain dom;
    // The domain name is written as it stands in the form, while the arithmetic runs on the domain
    // passed in. This is how a file with an unknown key domain can be made at all.
    ASSERT_EQ(export_as(form_of("far", "F", "nowhere_dom", d32), f.tray.file("far"), "pw words", dom), 1);
    imported in = import_from(f.tray.file("far.ciph"), "pw words");
    EXPECT_EQ(in.result, 0);
    const size_t first = in.messages.find("unknown key domain\ncannot use key\nmust import domain first");
    const size_t second = in.messages.find("cannot use key!\nDomain unknown.");
    EXPECT_NE(first, std::string::npos) << in.messages;
    EXPECT_NE(second, std::string::npos) << in.messages;
    // The message about the missing domain has to come before the one that gives up on the key.
    EXPECT_LT(first, second);
    EXPECT_EQ(in.key.id, "former");
    EXPECT_EQ(in.form.id, "former");
}

TEST(import_secret, an_id_held_by_a_private_key_gets_x)
{
    // These names are chosen to block certain extended IDs. "busyx", "busyxx" and "busyxxx" are
    // private, while "twox" is private and "twoxx" public, so the search for a free ID has to look
    // in both lists.
    export_fixture f(priv_name("dupe") + priv_name("two") + priv_name("busy") + priv_name("busyx") + priv_name("busyxx") +
                         priv_name("busyxxx") + priv_name("both") + priv_name("twox"),
                     pub_name("pubonly") + pub_name("both") + pub_name("twoxx"));
    ellipdomain dom;
    // An x is added while the ID is taken, at most three times. "two" tries "twox" and "twoxx",
    // both taken, and settles on "twoxxx". "busy" finds its third attempt taken as well and is
    // refused. An ID that a public key holds too, such as "both", is not extended.
    const struct {
        const char* id;
        int result;
        const char* now; // the ID afterwards
    } cases[] = {
        {"dupe", 1, "dupex"},     // private only: extended once
        {"two", 1, "twoxxx"},     // "twox" private, "twoxx" public: until free in both
        {"busy", 0, "former"},    // three times taken: refused
        {"pubonly", 1, "pubonly"}, // a public key's ID stays as read
        {"both", 1, "both"},
        {"fresh", 1, "fresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string n = f.tray.file(c.id);
        ASSERT_EQ(export_as(form_of(c.id, "H", "p256r1", d32), n, "pw words", dom), 1);
        imported in = import_from(n + ".ciph", "pw words");
        EXPECT_EQ(in.result, c.result) << in.messages;
        EXPECT_EQ(in.key.id.utf8_string(), c.now);
        // The notice is expected just where the ID was changed and the import went through. "busy"
        // also ends with another ID, but that is the former key's.
        if (std::string(c.id) != c.now && c.result) {
            EXPECT_NE(in.messages.find("key ID was changed immediately."), std::string::npos);
        }
        if (!c.result) {
            EXPECT_NE(in.messages.find("Are you Nuts !\nAborting."), std::string::npos) << in.messages;
        }
    }
}

TEST(import_secret, the_frozen_files_of_earlier_versions)
{
    export_fixture f;
    // As the program runs: stretched on "stretchdom_253".
    ellipdomain saved;
    // Kept aside because the setting is shared, and put back after the last file.
    saved.assign(stretch_domain);
    stretch_domain.set_stretchdom_253();
    // Made once and never again: tests/data/keymaking/SOURCE.md.
    const struct {
        const char* file;
        int result;
        const char* message;
    } cases[] = {
        {"frozen.ciph", 1, "Done, now don't forget to save locally!"},
        {"frozen.prv_o5", 1, "Done, now don't forget to save locally!"},
        {"frozen.prv_x5", 1, "Done, now don't forget to save locally!"},
        {"k.prv_o2", 0, "warning: could not determine\nsymmetric algorithm\nguessing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = f.tray.file(c.file);
        // The import gets a copy in the temporary folder, so the files in the data folder cannot
        // be altered by a run.
        write_bytes(path, read_bytes(test_data(std::string("keymaking/") + c.file)));
        imported in = import_from(path, "frozen pass words");
        EXPECT_EQ(in.result, c.result) << in.messages;
        EXPECT_NE(in.messages.find(c.message), std::string::npos) << in.messages;
        if (c.result) {
            // The reminder stays until it is closed.
            EXPECT_NE(in.messages.find("T0:Done, now don't forget to save locally!"), std::string::npos);
            EXPECT_EQ(in.key.id, "frozen_key");
            EXPECT_EQ(in.key.name, "Frozen_Holder");
            EXPECT_EQ(hexof(in.key.d), d32);
        } else {
            // For this file the warning is not the end: the import goes on with a guessed
            // algorithm, fails to unlock and keeps the former key.
            EXPECT_NE(in.messages.find("could not unlock importfile!"), std::string::npos);
            EXPECT_EQ(in.key.id, "former");
        }
        EXPECT_EQ(read_bytes(path), read_bytes(test_data(std::string("keymaking/") + c.file)));
    }
    stretch_domain.assign(saved);
}

TEST(import_secret, the_key_stores_import_reads_an_export)
{
    export_fixture f;
    ellipdomain dom;
    ASSERT_EQ(export_as(form_of("to store", "Holder", "p256r1", d32), f.tray.file("s"), "pw words", dom), 1);
    // A variable is needed because the import takes the password by reference.
    wxString pw = "pw words";
    {
        message_log log;
        ASSERT_EQ(import_private_export(wxString::FromUTF8(f.tray.file("s.ciph").c_str()), pw), 1) << log.all();
    }
    const std::string keys = f.store.plain(key_list::private_keys);
    const std::string head = "\n id: to_store  Name: Holder DomainName: p256r1\n d: ";
    const size_t at = keys.find(head);
    ASSERT_NE(at, std::string::npos) << keys;
    // The digits start right behind the head and end at the next blank, so the length is that
    // blank's position minus the start.
    longnumber d = hexnum(keys.substr(at + head.size(), keys.find(' ', at + head.size()) - at - head.size()));
    // In the store d is enciphered under session_key, no longer under the key made from the
    // export's password, so the import has to decipher and encipher it anew.
    ASSERT_TRUE(d.lonu_decipher(session_key, "Csqdjv_3_7"));
    EXPECT_EQ(hexof(d), d32);
}
