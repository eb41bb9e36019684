// The built-in domains and the domain list.
#include "ecc/domains/domainlist.h"
#include "ecc/domains/ellipdomain.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

TEST(CurveDomain, BuiltInShapes)
{
    // One expected line per built-in domain: its name, what qbits() gives, and the a_minus3 mark,
    // which is 1 just for the one whose A is p - 3.
    struct row {
        const char* name;
        int qbits;
        unsigned char mark;
    } rows[] = {{"p256r1", 256, 0}, {"stretchdom_253", 253, 0}, {"velmor_768_1", 768, 1},
                {"stretchdom_1024", 1024, 0}};
    for (const row& r : rows) {
        ellipdomain dom = builtin_domain(r.name);
        EXPECT_EQ(dom.name, r.name);
        EXPECT_EQ(dom.qbits(), r.qbits) << r.name;
        EXPECT_EQ(dom.a_minus3, r.mark) << r.name;
        EXPECT_EQ(dom.d0.neutral, 0) << r.name;
        // Both coefficients have to be stored reduced, so compare against p must come out
        // negative.
        EXPECT_LT(dom.coeff_a.compare(dom.modul), 0) << r.name;
        EXPECT_LT(dom.coeff_b.compare(dom.modul), 0) << r.name;
        // A built-in domain starts with lean at 0 even where its p is sparse; the entry stored by
        // a domainlist can have it set, as AddRefusesDuplicatesByName shows for velmor_768_1.
        EXPECT_EQ(dom.modul.lean, 0) << r.name;
    }
    // The text of A for "stretchdom_253" is larger than p; A is stored reduced.
    ellipdomain s253 = builtin_domain("stretchdom_253");
    longnumber text_a = hexnum("DEADBEEF15BADF00DDEADBEEF15BADF00DDEADBEEFDEADBEEFDEADBEEFDEADBE");
    EXPECT_GT(text_a.compare(s253.modul), 0);
    // The reduction works in place, so the check that the text is larger than p has to come before
    // it.
    text_a.lonumodulo_qqq(s253.modul);
    EXPECT_EQ(hexof(s253.coeff_a), hexof(text_a));
    // velmor's A is p - 3.
    ellipdomain v = builtin_domain("velmor_768_1");
    longnumber a3(v.coeff_a);
    a3.makeroom(1);
    // p - 3 raised by one three times is exactly p, so compare must give 0.
    a3.increment();
    a3.increment();
    a3.increment();
    EXPECT_EQ(a3.compare(v.modul), 0);
}

TEST(CurveDomain, AssignCopiesTheLeanFormAndCheckFastMarks)
{
    ellipdomain v = builtin_domain("velmor_768_1");
    // Cleared by hand, so that a mark of 1 afterwards can come just from check_fast.
    v.a_minus3 = 0;
    v.check_fast(); // A = p - 3 gives the mark back
    EXPECT_EQ(v.a_minus3, 1);
    ellipdomain s = builtin_domain("stretchdom_253");
    s.check_fast();
    EXPECT_EQ(s.a_minus3, 0);
    ellipdomain copy;
    copy.assign(s);
    EXPECT_EQ(copy.modul.lean, s.modul.lean);
    EXPECT_EQ(copy.name, "stretchdom_253");
    EXPECT_EQ(hexof(copy.modul), hexof(s.modul));
    // From parameters: mark when p = A + 3, p made lean.
    ellipdomain made(v.coeff_a, v.coeff_b, v.modul, v.q_modul, v.d0, "made");
    // The constructor is handed no mark and has to derive it from A and p.
    EXPECT_EQ(made.a_minus3, 1);
    ellipdomain other(s.coeff_a, s.coeff_b, s.modul, s.q_modul, s.d0, "other");
    EXPECT_EQ(other.a_minus3, 0);
}

TEST(DomainList, AddRefusesDuplicatesByName)
{
    domainlist list;
    ellipdomain p256;
    EXPECT_EQ(list.add(&p256, false), 1);
    {
        stdout_capture out;
        // A refused duplicate gives 1, as the successful first add did, so the return value alone
        // does not tell them apart; the message and the unchanged count do.
        EXPECT_EQ(list.add(&p256, true), 1);
        EXPECT_EQ(out.text(), "domain named : \"p256r1\" \nis already in domain list.\nnot imported.");
    }
    EXPECT_EQ(list.count, 1u);
    // Null takes no slot: the next successful add returns 2.
    EXPECT_EQ(list.add(nullptr, false), -1);
    ellipdomain v = builtin_domain("velmor_768_1");
    v.a_minus3 = 0;
    EXPECT_EQ(list.add(&v, false), 2);
    ellipdomain got;
    EXPECT_EQ(list.get_by_name(got, "velmor_768_1"), 1);
    EXPECT_EQ(got.a_minus3, 1); // check_fast on entry
    EXPECT_EQ(got.modul.lean, 1); // its p is sparse
    // The lean flag is settled for each entry by its own p: p256r1 at index 0 stays at 0.
    EXPECT_EQ(list.items[0]->modul.lean, 0);
    EXPECT_EQ(list.contains("velmor_768_1"), 1);
    EXPECT_EQ(list.contains("Velmor_768_1"), 0);
    ellipdomain untouched = builtin_domain("stretchdom_253");
    // A failed lookup must leave the caller's domain as it was.
    EXPECT_EQ(list.get_by_name(untouched, "absent"), -1);
    EXPECT_EQ(untouched.name, "stretchdom_253");
}

namespace {

// Joins the names in list order, so that one string comparison checks every position at once.
std::string order(const domainlist& list)
{
    std::string s;
    for (uint32_t i = 0; i < list.count; ++i)
        s += std::string(list.items[i]->name.utf8_str()) + (i + 1 < list.count ? "," : "");
    return s;
}

// Adds four domains in an order that is not sorted by size. d dies at the end of each turn, so the
// list has to keep its own copy.
void fill(domainlist& list)
{
    for (const std::string n : {"stretchdom_1024", "p256r1", "velmor_768_1", "stretchdom_253"}) {
        ellipdomain d = builtin_domain(n);
        list.add(&d, false);
    }
}

} // namespace

TEST(DomainList, MovesSwapsAndSorts)
{
    domainlist list;
    fill(list);
    EXPECT_EQ(order(list), "stretchdom_1024,p256r1,velmor_768_1,stretchdom_253");
    EXPECT_EQ(list.to_front(0), 0);
    EXPECT_EQ(list.to_front(4), -1);
    // The moved entry goes to index 0 and those before it shift back by one; it is not an exchange
    // with the first.
    EXPECT_EQ(list.to_front(2), 2);
    EXPECT_EQ(order(list), "velmor_768_1,stretchdom_1024,p256r1,stretchdom_253");
    EXPECT_EQ(list.to_back(0), 0);
    EXPECT_EQ(order(list), "stretchdom_1024,p256r1,stretchdom_253,velmor_768_1");
    EXPECT_EQ(list.swap(1, 1), 1);
    EXPECT_EQ(order(list), "stretchdom_1024,p256r1,stretchdom_253,velmor_768_1");
    // With four entries the valid indices are 0 to 3; a successful swap returns its second index,
    // and an index outside gives -1.
    EXPECT_EQ(list.swap(0, 3), 3);
    EXPECT_EQ(list.swap(0, 4), -1);
    EXPECT_EQ(list.swap(-1, 0), -1);
    EXPECT_EQ(order(list), "velmor_768_1,p256r1,stretchdom_253,stretchdom_1024");
    list.sort_by_size();
    // Sorted upwards by bit size: 253, 256, 768, 1024.
    EXPECT_EQ(order(list), "stretchdom_253,p256r1,velmor_768_1,stretchdom_1024");
    ellipdomain target;
    EXPECT_EQ(list.copy_at(target, 2), 2);
    EXPECT_EQ(target.name, "velmor_768_1");
    EXPECT_EQ(list.copy_at(target, 4), -1);
    EXPECT_EQ(list.index_of("p256r1"), 1);
    EXPECT_EQ(list.index_of("nope"), -1);
}

TEST(DomainList, RemoveAndClear)
{
    domainlist list;
    fill(list);
    EXPECT_EQ(list.remove_at(1), 1);
    EXPECT_EQ(order(list), "stretchdom_1024,velmor_768_1,stretchdom_253");
    // Removal closes the gap, so with three entries left index 3 is out of range.
    EXPECT_EQ(list.remove_at(3), -1);
    EXPECT_EQ(list.remove_by_name("velmor_768_1"), 1);
    EXPECT_EQ(list.remove_by_name("velmor_768_1"), -1);
    list.clear();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.to_front(0), -1);
    ellipdomain d;
    // An emptied list has to stay usable, whether clear or remove_at emptied it, and a removed
    // name no longer counts as a duplicate.
    EXPECT_EQ(list.add(&d, false), 1);
    EXPECT_EQ(list.remove_at(0), 0);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.add(&d, false), 1);
}
