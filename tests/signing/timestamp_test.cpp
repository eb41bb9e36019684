// Timestamps: the stamp text and its items, the ".ects" bytes at a fixed
// time, the round trip for every writer entry, openssl and sha256sum
// checking what is signed, the reader's table, the key checks, and that no
// temporary file outlives a stamping or a check, whatever fails.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "hashing/hash_by_name.h"
#include "hashing/proof_hashes.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_check.h"
#include "signing/timestamp_file.h"
#include "tests/ecc/sign_openssl.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace {

// The 48 stars of a frame line. With "* " before them and a blank and a line break after them, the
// line has 52 characters.
const std::string stars(48, '*');

// Redraws while the scalar is publicly known, because the check rejects keys such as the base
// point. The ID is a parameter so that a test can make a second, different signer.
ell_privkey make_key(const ellipdomain& dom, const char* id)
{
    longnumber d(8);
    for (;;) {
        EXPECT_TRUE(draw_ephemeral_key(d, dom.q_modul));
        if (!is_publicly_known_scalar(d, dom.q_modul))
            break;
    }
    return ell_privkey(d, dom, id, "Stamp Holder");
}

// Leaves out the private scalar and keeps the point, domain name, ID and holder, which is what a
// person checking a stamp would have.
ell_pubkey public_half(const ell_privkey& key)
{
    return ell_pubkey(key.a, key.domname, key.id, key.name);
}

// 2024-03-05 14:07:09 local time.
std::time_t fixed_moment()
{
    std::tm t{};
    // The C library counts years from 1900 and months from 0, so 124 is 2024 and 2 is March.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    // A negative value lets mktime work out from the time zone whether summer time applies. The
    // result depends on TZ at the moment of the call, which the fixture sets to UTC.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Turns two hex digits at a time into one byte: "1f00" gives 0x1f and 0x00. An odd last digit is
// dropped, and text that is not hex makes stoi throw.
std::string hex_bytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// TZ set for a scope (the clock's zone names come from it), restored after.
class zone_scope {
public:
    explicit zone_scope(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // be valid after the change.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        // The C library takes over a new TZ value for certain once tzset has been called, so both
        // the constructor and the destructor call it.
        tzset();
    }
    ~zone_scope()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one. The destructor removes the variable in the first case
    // and writes the old text back in the second.
    bool had_ = false;
    std::string old_;
};

// A moment given in UTC.
std::time_t utc_moment(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, so the moment stays the same inside a
    // zone_scope.
    return timegm(&t);
}

class Timestamp : public ::testing::Test {
protected:
    // The first member, so the zone is in place before the others are built and is restored after
    // they are gone. The expected texts with "14:07:09 UTC" rely on it.
    zone_scope zone_{"UTC0"};
    void SetUp() override
    {
        // Replaces the clock for the whole program, which makes the stamp text predictable.
        // TearDown takes it back even when a test ends early on a failed ASSERT.
        set_stamp_clock([] { return fixed_moment(); });
        key_ = make_key(cur_domain, "stamper_1");
        doc_ = dir_.file("report.txt");
        stamp_ = doc_ + ".ects";
        write_bytes(doc_, "Quarterly figures, all of them.\n");
    }
    void TearDown() override
    {
        set_stamp_clock(nullptr);
        // The failure hook is global too. Without this reset, a test that broke off in mid-loop
        // would make the following stampings fail.
        set_stamp_failure_hook(nullptr);
    }

    // Composes the stamp text from the fixture's key and the current stamp clock, so a test that
    // changes the clock or zone has to do so before calling this.
    wxString text_for(const std::string& path, const char* client = "anonymous")
    {
        stamp_fields f;
        f.stamped_path = wxString::FromUTF8(path.c_str());
        f.client = client;
        f.holder = key_.name;
        f.key_id = key_.id;
        f.comment = "-";
        return build_stamp_text(f, stamp_now());
    }
    stamp_outcome stamp(const wxString& hash, const std::string& target = "")
    {
        stamp_request r;
        r.stamped = wxString::FromUTF8(doc_.c_str());
        // Without a target the stamp goes to doc_ + ".ects". The refusal and failure tests pass
        // other paths here.
        r.timestamp_file = wxString::FromUTF8((target.empty() ? stamp_ : target).c_str());
        r.stamp_text = text_for(doc_);
        r.hash_name = hash;
        return make_timestamp(r, key_);
    }
    stamp_check_result check(const ell_pubkey& key)
    {
        return check_timestamp(wxString::FromUTF8(stamp_.c_str()), wxString::FromUTF8(doc_.c_str()),
                               key);
    }
    stamp_check_result check() { return check(public_half(key_)); }

    // A stamp signed by hand over any timefile bytes, with a head written as
    // given (a "%s" for each of r and s).
    void stamp_by_hand(const std::string& tail, const wxString& hash, const std::string& head_pattern)
    {
        const std::string tf = dir_.file("tail.bin"), dg = dir_.file("digest.bin");
        // The same tail is hashed here and appended to the head at the end, so the signature
        // covers the exact bytes written after the head, however odd they are.
        write_bytes(tf, tail);
        longnumber h_f(8), h_t(8);
        // Follows the steps of a stamping by hand: hash the document and the tail, mix both into
        // one digest, and sign the file holding that digest. This gives correctly signed stamps
        // whose head or text the normal path would not write.
        ASSERT_TRUE(stamp_hashes(hash, wxString(doc_), wxString(tf), h_f, h_t));
        std::vector<unsigned char> b;
        ASSERT_TRUE(developed_digest(h_f, h_t, b));
        write_bytes(dg, std::string(b.begin(), b.end()));
        longnumber r(8), s(8);
        wxString h = hash;
        ASSERT_EQ(ell_sign(wxString(dg), cur_domain, key_.d, r, s, h, false, false, nullptr), 0);
        wxString rx, sx;
        r.to_hex(rx, 0);
        s.to_hex(sx, 0);
        char head[4000];
        // The pattern must contain two "%s", the first for r and the second for s. The hash named
        // in the head is plain text and may differ from the one used for signing.
        std::snprintf(head, sizeof head, head_pattern.c_str(), rx.utf8_str().data(),
                      sx.utf8_str().data());
        write_bytes(stamp_, head + tail);
        // The tests compare the folder's contents afterwards, so these helper files must not
        // remain.
        std::remove(tf.c_str());
        std::remove(dg.c_str());
    }

    temp_dir dir_;
    ell_privkey key_;
    std::string doc_, stamp_;
};

TEST(StampText, ItemsFollowTheTable)
{
    struct item_case {
        const char* path;
        const char* item;
    } cases[] = {
        {"/tmp/x/old report.final copy.txt", "old_report.final_copy.txt"},
        {"notes.tar gz", "notes.tar gz"},
        {"/a/b/my notes", "my_notes"},
        {"/a/.profile", ".profile"},
        {"/a/.my conf.old", ".my_conf.old"},
        {"-", "-"},
    };
    for (const item_case& c : cases)
        EXPECT_EQ(stamp_file_item(wxString::FromUTF8(c.path)), wxString::FromUTF8(c.item)) << c.path;
    // Line breaks are replaced along with blanks, which keeps the comment a single word for a
    // reader that splits at white space.
    EXPECT_EQ(stamp_comment_item("two words\nand more"), "two_words_and_more");

    zone_scope utc("UTC0");
    stamp_fields f;
    f.stamped_path = "/docs/annual report.pdf";
    f.client = "big client\nsecond line";
    f.holder = "Stamp Holder";
    f.key_id = "id 7";
    f.comment = "a b";
    // The client is cut at its first line break, so "big client\nsecond line" becomes
    // "big_client". The key ID keeps its blank, while holder, file name and comment have theirs
    // replaced.
    EXPECT_EQ(build_stamp_text(f, fixed_moment()),
              "Timestamping annual_report.pdf for big_client\nat: 2024-03-05 14:07:09 UTC "
              "\nby Stamp_Holder using_key: id 7\nComment: a_b");
    EXPECT_EQ(stamp_frame_line().size(), 52u);
    // "sha512", "JH", "skein"; "Tolvas_b/c/d", an index past them and a
    // setting not yet made give a new user's "skein".
    std::vector<int> preset;
    // Runs from -1 to 6 and so gives eight values, starting with the one for a setting not yet
    // made.
    for (int i = -1; i < 7; ++i)
        preset.push_back(stamp_hash_preset(i));
    EXPECT_EQ(preset, (std::vector<int>{3, 1, 2, 3, 3, 3, 3, 3}));
    for (const stamp_hash_entry& e : stamp_hash_entries)
        EXPECT_TRUE(proof_hash(e.hash)) << e.hash;
    EXPECT_EQ(timefile_bytes("T"), "\n* " + stars + " \n\nT\n* " + stars + " \n");
}

// The key that stamped is remembered: the next session opens on it.
TEST_F(Timestamp, TheStampingKeyIsRemembered)
{
    // Starts from a different name so that the change can be seen. The setting is global and is
    // emptied again at the end.
    default_privkey_name = "another";
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    EXPECT_EQ(default_privkey_name, key_.id);
    default_privkey_name.clear();
}

TEST_F(Timestamp, EctsBytesAtAFixedTime)
{
    message_log log;
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    EXPECT_TRUE(log.has("T2:Timestamp generated!"));
    const std::string bytes = read_bytes(stamp_);
    // r and s cannot be predicted, so they are cut out of the written file: r ends at the line
    // break, s at the blank after it. The rest of the file is then compared byte for byte around
    // them.
    const size_t r_at = bytes.find(" r: ") + 4, r_end = bytes.find('\n', r_at);
    const size_t s_at = bytes.find(" s: ") + 4, s_end = bytes.find(' ', s_at);
    const std::string r = bytes.substr(r_at, r_end - r_at), s = bytes.substr(s_at, s_end - s_at);
    const std::string expected =
        "Domnam: p256r1\n r: " + r + "\n s: " + s + " \nHash: sha2 " + "\n\nstamp_data: " +
        "\n* " + stars + " \n\n" +
        "Timestamping report.txt for anonymous\nat: 2024-03-05 14:07:09 UTC \n"
        "by Stamp_Holder using_key: stamper_1\nComment: -" +
        "\n* " + stars + " \n";
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(r.empty());
    EXPECT_EQ(r.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The comparison of the whole folder shows that stamping left the document and the stamp there
    // and no temporary file.
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"report.txt", "report.txt.ects"}));
}

class TimestampEntry : public Timestamp, public ::testing::WithParamInterface<int> {};

TEST_P(TimestampEntry, MakeThenCheck)
{
    message_log log;
    const wxString hash = stamp_hash_name(GetParam());
    ASSERT_EQ(stamp(hash), stamp_outcome::made) << log.all();
    stamp_check_result got = check();
    ASSERT_EQ(got.verdict, stamp_verdict::valid) << hash << log.all();
    EXPECT_EQ(got.report, "Timestamped  report.txt    for client anonymous\n"
                          "at: 2024-03-05 14:07:09  UTC\n"
                          "by stamper: Stamp_Holder   using_key_id: stamper_1\nComment: -");

    // Another key of the same domain.
    got = check(public_half(make_key(cur_domain, "other")));
    // A key of the same domain that did not sign leads to rejected, a real verdict, unlike
    // stopped, which means that no check was completed.
    EXPECT_EQ(got.verdict, stamp_verdict::rejected);
    EXPECT_EQ(got.report, "Invalid Time stamp!");

    // One byte of the stamped file changed.
    std::string bytes = read_bytes(doc_);
    // Changes the "r" of "Quarterly" into "s", so the length stays the same and just the content
    // differs.
    bytes[3] ^= 1;
    write_bytes(doc_, bytes);
    // The check with the other key may already have logged a rejection; clearing the log ties the
    // message below to the changed document.
    log.clear();
    got = check();
    EXPECT_EQ(got.verdict, stamp_verdict::rejected);
    EXPECT_TRUE(log.has("N:Rejected!\nSignature does not correspond\n to File and/or public Key."));
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"report.txt", "report.txt.ects"}));
}

// Range leaves out its upper end, so the entries run from 0 to stamp_hash_count - 1.
INSTANTIATE_TEST_SUITE_P(EveryEntry, TimestampEntry, ::testing::Range(0, stamp_hash_count));

TEST_F(Timestamp, OwnFamilyEntriesHashTheTimefileWith128Bytes)
{
    message_log quiet;
    for (int entry : {4, 5}) {
        const wxString hash = stamp_hash_name(entry);
        EXPECT_EQ(stamp_lengths(hash).timefile, 128) << hash;
        ASSERT_EQ(stamp(hash), stamp_outcome::made);
        const std::string bytes = read_bytes(stamp_);
        const std::string tf = dir_.file("tail.bin"), dg = dir_.file("digest.bin");
        // Takes the bytes after the marker. "\nstamp_data: " has 13 characters: the line break,
        // eleven for "stamp_data:" and the blank.
        write_bytes(tf, bytes.substr(bytes.find("\nstamp_data: ") + 13));
        signature_fields f;
        ASSERT_EQ(read_signature_fields(wxString(stamp_), stamp_signature_widths, f),
                  signature_read::ok);
        longnumber r(8), s(8);
        ASSERT_TRUE(r.from_hex(wxString(f.r)));
        ASSERT_TRUE(s.from_hex(wxString(f.s)));
        // The document is hashed with 512 both times and just the length for the timefile varies.
        // The signature must hold for 128 and fail for 512, which fixes the length in use.
        // Changing it would invalidate existing stamps.
        for (int tail_len : {128, 512}) {
            longnumber h_f(8), h_t(8);
            ASSERT_TRUE(get_lonu_hash(h_f, wxString(doc_), 512, hash, false, 0));
            ASSERT_TRUE(get_lonu_hash(h_t, wxString(tf), tail_len, hash, false, 0));
            std::vector<unsigned char> b;
            ASSERT_TRUE(developed_digest(h_f, h_t, b));
            write_bytes(dg, std::string(b.begin(), b.end()));
            EXPECT_EQ(ell_verify(wxString(dg), cur_domain, key_.a, r, s, hash, false),
                      tail_len == 128)
                << hash << " " << tail_len;
        }
        std::remove(tf.c_str());
        std::remove(dg.c_str());
    }
}

TEST_F(Timestamp, Sha256StampAgainstSha256sumAndOpenssl)
{
    if (!have_command("openssl") || !have_command("sha256sum"))
        GTEST_SKIP() << "openssl or sha256sum missing";
    message_log quiet;
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    const std::string bytes = read_bytes(stamp_);
    const std::string tf = dir_.file("tail.bin");
    write_bytes(tf, bytes.substr(bytes.find("\nstamp_data: ") + 13));
    auto sum = [](const std::string& file) {
        std::string d = hex_bytes(run_command("sha256sum '" + file + "'").substr(0, 64));
        // Zero bytes at the end are dropped, because the digest is read least significant byte
        // first and they are its leading zeros. A digest ending in 00 thus adds 31 bytes to the
        // joined text, not 32.
        while (!d.empty() && d.back() == '\0')
            d.pop_back();
        return d;
    };
    // Document first, timefile second. Swapping the two would give a different digest and so a
    // different signature.
    const std::string joined = sum(doc_) + sum(tf);
    longnumber h_f(8), h_t(8);
    ASSERT_TRUE(stamp_hashes("sha2", wxString(doc_), wxString(tf), h_f, h_t));
    const std::vector<unsigned char> ours = joined_digest(h_f, h_t);
    EXPECT_EQ(std::string(ours.begin(), ours.end()), joined);

    std::string developed = joined;
    ASSERT_TRUE(develop_o(reinterpret_cast<unsigned char*>(&developed[0]), int(developed.size()), 2,
                          3, 2));
    const std::string dg = dir_.file("developed.bin");
    write_bytes(dg, developed);
    std::string e_le = hex_bytes(run_command("sha256sum '" + dg + "'").substr(0, 64));
    // The first byte of the sha256 output is the least significant one here. Reversing the bytes
    // lets a helper that expects the most significant byte first read the same number.
    std::reverse(e_le.begin(), e_le.end()); // read least significant byte first
    longnumber e = sign_openssl::from_be_bytes(e_le);
    e.reduce(cur_domain.q_modul);
    e.setsize(1);

    signature_fields f;
    ASSERT_EQ(read_signature_fields(wxString(stamp_), stamp_signature_widths, f), signature_read::ok);
    longnumber r(8), s(8);
    ASSERT_TRUE(r.from_hex(wxString(f.r)));
    ASSERT_TRUE(s.from_hex(wxString(f.s)));
    // A folder of its own for the key, signature and digest files that openssl needs, apart from
    // the stamped document.
    temp_dir ossl;
    ASSERT_TRUE(sign_openssl::write_public_key(ossl.path(), cur_domain, key_.a));
    ASSERT_TRUE(sign_openssl::write_signature(ossl.path(), r, s));
    write_bytes(ossl.file("e.bin"), sign_openssl::signed_integer_bytes(cur_domain, e));
    EXPECT_TRUE(sign_openssl::openssl_verifies(ossl.path()));
    // The digest plus one must be refused; otherwise the acceptance above could come from a call
    // that accepts everything.
    e.increment();
    write_bytes(ossl.file("e.bin"), sign_openssl::signed_integer_bytes(cur_domain, e));
    EXPECT_FALSE(sign_openssl::openssl_verifies(ossl.path()));
}

TEST_F(Timestamp, ReaderTable)
{
    message_log log;
    const std::string frame = "\n* " + stars + " ";
    const std::string text = "Timestamping report.txt for anonymous\nat: 2024-03-05 14:07:09 MEZ \n"
                             "by Stamp_Holder using_key: stamper_1\nComment: -";
    const std::string head = "Domnam: p256r1\n r: %s\n s: %s \nHash: sha2 \n\nstamp_data: ";

    // No marker: a warning, then the check goes on with an empty timefile,
    // which enters the recomputation (and has no stamp data to show).
    stamp_by_hand("", "sha2", "Domnam: p256r1\n r: %s\n s: %s \nHash: sha2 ");
    stamp_check_result got = check();
    EXPECT_TRUE(log.has("T1:Warning, Splitmarker not found")) << log.all();
    EXPECT_EQ(got.verdict, stamp_verdict::valid);
    EXPECT_TRUE(log.has("T2:b_b read error")) << log.all();

    // No "Hash:": read as "Csqdjv_3_7", which binds no length: refused.
    log.clear();
    // Really signed with the hash that is assumed for a missing line, so r and s fit and the
    // rejection is due to the hash name.
    stamp_by_hand(frame + "\n\n" + text + frame + "\n", "Csqdjv_3_7",
                  "Domnam: p256r1\n r: %s\n s: %s \n\nstamp_data: ");
    got = check();
    EXPECT_TRUE(log.has("N:Warning, \ncould not read Hash specifier")) << log.all();
    EXPECT_NE(log.all().find("\"Csqdjv_3_7\" cannot prove a document"), std::string::npos) << log.all();
    EXPECT_EQ(got.verdict, stamp_verdict::rejected) << log.all();

    // A zone of several words reads joined by "_".
    std::string zoned = text;
    // The longer zone is put in before signing and is covered by the signature. The reader has to
    // join the words up to "by", or the holder would be read from the wrong place.
    zoned.replace(zoned.find("MEZ"), 3, "MEZ summer time");
    stamp_by_hand(frame + "\n\n" + zoned + frame + "\n", "sha2", head);
    got = check();
    ASSERT_EQ(got.verdict, stamp_verdict::valid) << log.all();
    EXPECT_NE(got.report.Find("14:07:09  MEZ_summer_time\nby stamper: Stamp_Holder"), wxNOT_FOUND)
        << got.report;

    // Cut after the zone: the reading stops, the verdict stands.
    log.clear();
    // The shortened text is what was signed, so the signature is valid. The report keeps what was
    // read before the end and leaves holder, key ID and comment empty.
    stamp_by_hand(frame + "\n\nTimestamping report.txt for anonymous\nat: 2024-03-05 14:07:09 MEZ",
                  "sha2", head);
    got = check();
    EXPECT_EQ(got.verdict, stamp_verdict::valid);
    EXPECT_TRUE(log.has("T3:incomple time file, \naborting read!")) << log.all();
    EXPECT_EQ(got.report, "Timestamped  report.txt    for client anonymous\n"
                          "at: 2024-03-05 14:07:09  MEZ\nby stamper:    using_key_id: \nComment: ");

    // An unknown hash name: warned, then rejected.
    log.clear();
    // Signed with sha2 but labelled with a name that does not exist, so the outcome hangs on the
    // label in the head.
    stamp_by_hand(frame + "\n\n" + text + frame + "\n", "sha2",
                  "Domnam: p256r1\n r: %s\n s: %s \nHash: Tolvas_zz \n\nstamp_data: ");
    got = check();
    EXPECT_TRUE(log.has("T5:warning: unknown Hash specifier!")) << log.all();
    EXPECT_EQ(got.verdict, stamp_verdict::rejected);

    // Missing fields of the head end the check.
    write_bytes(stamp_, "Domnam: p256r1\n\nstamp_data: x");
    log.clear();
    EXPECT_EQ(check().verdict, stamp_verdict::stopped);
    EXPECT_TRUE(log.has("N:Parameter r read error")) << log.all();
    // Now r is present and s is missing, so the message must name s. In both cases the check ends
    // without a verdict.
    write_bytes(stamp_, "Domnam: p256r1\n r: 1f\n\nstamp_data: x");
    log.clear();
    EXPECT_EQ(check().verdict, stamp_verdict::stopped);
    EXPECT_TRUE(log.has("N:Parameter s read error")) << log.all();
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"report.txt", "report.txt.ects"}));
}

TEST_F(Timestamp, ClaimedSignerUpToThe49thToken)
{
    message_log log;
    // The values 1 and 2 for r and s are no real signature: the claimed name is read without any
    // proof, which is why it is just a claim.
    const std::string head = "Domnam: p256r1\n r: 1\n s: 2 \nHash: sha2 \n\nstamp_data: \n* " +
                             stars + " \n\nTimestamping a.txt for";
    auto with_client_words = [&](int words) {
        std::string s = head;
        for (int i = 0; i < words; ++i)
            s += " w";
        write_bytes(stamp_, s + "\nat: 2024-03-05 14:07:09 MEZ \nby Holder using_key: k\n");
    };
    wxString name;
    // Counting words split at white space: eight up to "sha2", then "stamp_data:", "*" and the
    // stars make 11, "Timestamping a.txt for" 14, one client word 15, and "at:", date, time and
    // zone 19. Thirty client words instead of one move "by" to 49.
    with_client_words(1); // "by" is the 20th token
    EXPECT_EQ(read_claimed_signer(wxString(stamp_), name), claimed_signer_read::named);
    EXPECT_EQ(name, "Holder");
    with_client_words(30); // "by" is the 49th
    name.clear();
    EXPECT_EQ(read_claimed_signer(wxString(stamp_), name), claimed_signer_read::named);
    EXPECT_EQ(name, "Holder");
    with_client_words(31); // the 50th is read, not accepted
    EXPECT_EQ(read_claimed_signer(wxString(stamp_), name), claimed_signer_read::named);
    EXPECT_EQ(name, "unknown");
    EXPECT_TRUE(log.has("T3:warning:\nCould not read claimed signer name!"));

    write_bytes(stamp_, "Domnam: p256r1 r: 1");
    // A name set beforehand shows that a file which is too short leaves the caller's value alone,
    // while the case above replaced it with "unknown".
    name = "kept";
    EXPECT_EQ(read_claimed_signer(wxString(stamp_), name), claimed_signer_read::too_short);
    EXPECT_EQ(name, "kept");
    log.clear();
    EXPECT_EQ(read_claimed_signer(wxString(dir_.file("none.ects")), name),
              claimed_signer_read::not_opened);
    EXPECT_TRUE(log.has("N:file opening error"));
}

TEST_F(Timestamp, NamesPastTheReadersBufferAreRefused)
{
    message_log log;
    // A real file whose narrow name is just over 2,000 bytes.
    std::string folder = dir_.path();
    // File systems commonly limit a single name to 255 bytes, so the length is built up from
    // nested folders of 200 characters, each adding 201 with its slash.
    while (folder.size() < 1800) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    // The last name fills the path up to the exact length; the subtracted 1 stands for the slash.
    const std::string fits = folder + "/" + std::string(2000 - folder.size() - 1, 'f');
    const std::string over = folder + "/" + std::string(2001 - folder.size() - 1, 'f');
    ASSERT_EQ(fits.size(), 2000u);
    ASSERT_EQ(over.size(), 2001u);
    const std::string body = read_bytes(doc_) + " by";
    // Both files have the same contents with "by" as the 20th word, so the different results can
    // come only from the length of the path.
    write_bytes(fits, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 by Holder");
    write_bytes(over, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 by Holder");
    wxString name;
    EXPECT_EQ(read_claimed_signer(wxString(fits), name), claimed_signer_read::named);
    EXPECT_EQ(name, "Holder");
    EXPECT_EQ(read_claimed_signer(wxString(over), name), claimed_signer_read::not_opened);
}

TEST_F(Timestamp, KeysThatMayNotProve)
{
    message_log log;
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    // The base point: the "Trivial" placeholder's point on the right domain.
    ell_pubkey base(cur_domain.d0, cur_domain.name, "Trivial", "Trivial");
    EXPECT_EQ(check(base).verdict, stamp_verdict::rejected);
    // Its negation (scalar q - 1).
    ell_pubkey minus_base(base);
    // Sets y to zero first and then subtracts the base point's y modulo the field prime, which
    // gives the negated point. It lies on the curve and needs its own refusal.
    minus_base.a.y.assign(longnumber(8), 0);
    minus_base.a.y.subtrmodul(cur_domain.d0.y, cur_domain.modul);
    EXPECT_EQ(check(minus_base).verdict, stamp_verdict::rejected);
    // The neutral point.
    ell_pubkey neutral = public_half(key_);
    neutral.a.neutral = 1;
    EXPECT_EQ(check(neutral).verdict, stamp_verdict::rejected);
    // A point off the curve.
    ell_pubkey off = public_half(key_);
    off.a.y.increment();
    EXPECT_EQ(check(off).verdict, stamp_verdict::rejected);
    // Another domain name: no verdict.
    ell_pubkey other = public_half(key_);
    other.domname = "stretchdom_253";
    log.clear();
    // A key for another domain gives stopped and not rejected: the stamp was not tested against
    // it, so nothing is said about the stamp.
    EXPECT_EQ(check(other).verdict, stamp_verdict::stopped);
    EXPECT_NE(log.all().find("Domain name conflict!"), std::string::npos) << log.all();
    // The stamp still holds for the proper key, so the rejections above were due to the keys and
    // not to a damaged file.
    EXPECT_EQ(check().verdict, stamp_verdict::valid);
}

TEST_F(Timestamp, RefusalsBeforeAnyFile)
{
    message_log log;
    // The target is the document itself. Writing the stamp there would destroy what is being
    // stamped, so the next line checks that the text is unchanged.
    EXPECT_EQ(stamp("sha2", doc_), stamp_outcome::refused); // the stamped file itself
    EXPECT_EQ(read_bytes(doc_), "Quarterly figures, all of them.\n");
    ell_privkey placeholder;
    stamp_request r;
    r.stamped = wxString(doc_);
    r.timestamp_file = wxString(stamp_);
    r.stamp_text = text_for(doc_);
    r.hash_name = "sha2";
    log.clear();
    EXPECT_EQ(make_timestamp(r, placeholder), stamp_outcome::refused);
    EXPECT_NE(log.all().find("You seem to have forgotten to select a valid signer key!"),
              std::string::npos);
    // The key is good this time, which leaves the missing document as the one reason for the
    // refusal.
    r.stamped = wxString(dir_.file("gone.txt"));
    EXPECT_EQ(make_timestamp(r, key_), stamp_outcome::refused);
    EXPECT_TRUE(log.has("T3:file stamp does not exist!\nDo Nothing."));
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"report.txt"}));
}

TEST_F(Timestamp, NoTemporaryOutlivesAFailedStep)
{
    message_log log;
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    const std::string made = read_bytes(stamp_);
    const std::set<std::string> files{"report.txt", "report.txt.ects"};
    for (stamp_step step : {stamp_step::hashing, stamp_step::development, stamp_step::signing,
                            stamp_step::join}) {
        // The hook makes the chosen step report failure. It captures step by value and stays in
        // place until replaced, so the next round simply installs its own.
        set_stamp_failure_hook([step](stamp_step s) { return s == step; });
        EXPECT_EQ(stamp("sha2"), stamp_outcome::failed) << int(step);
        EXPECT_EQ(folder_names(dir_.path()), files) << int(step);
        EXPECT_EQ(read_bytes(stamp_), made) << "a failed join keeps the old stamp";
    }
    // The same for checking, which also works with temporary files: an interrupted check gives
    // stopped, not a false rejection.
    for (stamp_step step : {stamp_step::split, stamp_step::hashing, stamp_step::development}) {
        set_stamp_failure_hook([step](stamp_step s) { return s == step; });
        EXPECT_EQ(check().verdict, stamp_verdict::stopped) << int(step);
        EXPECT_EQ(folder_names(dir_.path()), files) << int(step);
    }
    // Without the hook the untouched stamp must verify again, which shows that the failed runs
    // harmed neither file.
    set_stamp_failure_hook(nullptr);
    EXPECT_EQ(check().verdict, stamp_verdict::valid);
    EXPECT_EQ(folder_names(dir_.path()), files);
    // A join into a folder that is not there fails without a trace.
    EXPECT_EQ(stamp("sha2", dir_.file("none/x.ects")), stamp_outcome::failed);
    EXPECT_EQ(folder_names(dir_.path()), files);
}

TEST_F(Timestamp, MissingFilesStopTheCheck)
{
    message_log log;
    EXPECT_EQ(check().verdict, stamp_verdict::stopped);
    EXPECT_TRUE(log.has("T3:stampfile does not exist!\nDo Nothing."));
    ASSERT_EQ(stamp("sha2"), stamp_outcome::made);
    std::remove(doc_.c_str());
    log.clear();
    EXPECT_EQ(check().verdict, stamp_verdict::stopped);
    EXPECT_TRUE(log.has("T3:stamped file does not exist!\nDo Nothing."));
    // A FIFO is never opened.
    const std::string fifo = dir_.file("pipe.ects");
    // Opening a pipe for reading waits until somebody writes to it, so code that opened it would
    // hang the test instead of failing it. The document is written again so that the pipe is the
    // only obstacle.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_bytes(doc_, "again");
    log.clear();
    EXPECT_EQ(check_timestamp(wxString(fifo), wxString(doc_), public_half(key_)).verdict,
              stamp_verdict::stopped);
    wxString name;
    EXPECT_EQ(read_claimed_signer(wxString(fifo), name), claimed_signer_read::not_opened);
}

TEST(StampText, TheZoneIsTheOneTheTimeIsGivenIn)
{
    stamp_fields f;
    f.stamped_path = "/docs/a.txt";
    f.client = "c";
    f.holder = "h";
    f.key_id = "k";
    f.comment = "-";
    // Fixed moments in UTC, one in winter and one in summer, so that a zone with summer time has
    // to show two different names and offsets.
    const std::time_t winter = utc_moment(2026, 12, 27, 6, 33, 38);
    const std::time_t summer = utc_moment(2026, 7, 1, 6, 33, 38);
    struct zone_case {
        const char* tz;
        std::time_t when;
        const char* line; // the second line of the stamp text
    } cases[] = {
        {"UTC0", winter, "at: 2026-12-27 06:33:38 UTC "},
        {"UTC0", summer, "at: 2026-07-01 06:33:38 UTC "},
        {"CET-1CEST,M3.5.0,M10.5.0/3", winter, "at: 2026-12-27 07:33:38 CET "},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, "at: 2026-07-01 08:33:38 CEST "},
        {"<+0530>-5:30", winter, "at: 2026-12-27 12:03:38 +0530 "},
    };
    for (const zone_case& c : cases) {
        // In TZ strings the sign is reversed: "CET-1CEST" lies one hour ahead of UTC. So 06:33:38
        // becomes 07:33:38 CET in winter and 08:33:38 CEST in summer, and "-5:30" gives 12:03:38.
        zone_scope zone(c.tz);
        const wxString text = build_stamp_text(f, c.when);
        // The line breaks on both sides make sure that the whole line matches and nothing follows
        // the zone but its blank.
        EXPECT_NE(text.Find(wxString("\n") + c.line + "\n"), wxNOT_FOUND) << c.tz << ": " << text;
    }
}

TEST_F(Timestamp, StampsCarryTheClocksZoneAndOldMezStampsStillHold)
{
    message_log log;
    {
        zone_scope cet("CET-1CEST,M3.5.0,M10.5.0/3");
        // Replaces the fixture's clock. Text and stamp are made inside this block, so they carry
        // CET, while the check below runs after the zone is back to UTC.
        set_stamp_clock([] { return utc_moment(2026, 12, 27, 6, 33, 38); });
        ASSERT_EQ(stamp("sha4"), stamp_outcome::made) << log.all();
    }
    // Read and checked in another zone: the stamp says what it was written in.
    stamp_check_result got = check();
    ASSERT_EQ(got.verdict, stamp_verdict::valid) << log.all();
    EXPECT_NE(got.report.Find("at: 2026-12-27 07:33:38  CET\n"), wxNOT_FOUND) << got.report;

    // A stamp written before, its zone typed as "MEZ", still reads and holds.
    stamp_request r;
    r.stamped = wxString(doc_);
    r.timestamp_file = wxString(stamp_);
    // The text is given literally instead of being built, so the zone "MEZ" reaches the file
    // unchanged. The signature covers it as plain bytes, and the check has no need to know the
    // zone.
    r.stamp_text = "Timestamping report.txt for anonymous\nat: 2024-03-05 14:07:09 MEZ \n"
                   "by Stamp_Holder using_key: stamper_1\nComment: -";
    r.hash_name = "sha2";
    ASSERT_EQ(make_timestamp(r, key_), stamp_outcome::made);
    got = check();
    ASSERT_EQ(got.verdict, stamp_verdict::valid) << log.all();
    EXPECT_EQ(got.report, "Timestamped  report.txt    for client anonymous\n"
                          "at: 2024-03-05 14:07:09  MEZ\n"
                          "by stamper: Stamp_Holder   using_key_id: stamper_1\nComment: -");
}

} // namespace
