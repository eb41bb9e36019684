/*
 * Decides from a message's wording whether it may close by itself. The trimmed, lower-cased text
 * is held against four lists in a fixed order: whole cancel texts, cancel words, words of warnings
 * the work goes on after, and last the failure words. The first list that matches settles the
 * answer, so the three exempting lists override any failure word, and a text that matches nothing
 * counts as a note.
 */
#include "core/message_gravity.h"

namespace {

// Words that report a refusal or a failure (compared in lower case).
const char* const failure_words[] = {
    "error", "fail", "reject", "refus", "abort", "fatal", "wrong", "invalid", "malformed", "damaged",
    "cannot", "can't", "can not", "could not", "couldn't", "couldnt", "will not", "won't", "wont ",
    "not be able", "not found", "not exist", "doesn't exist", "don't match", "dont match",
    "doesn't match", "do nothing", "did nothing", "not successful", "not accessible", "accressible",
    "unknown", "no cipher integrity", "not enough memory", "insufficient memory", "not even sound",
    "bad passphrase", "must not", "in use already", "already in use", "try another", "reserved by",
    "forgotten to select", "surely you don't want", "publicly known", "not implemented",
    "nothing exported", "no key selected", "nothing selected", "no private key to sign with",
    "did not finish", "flawed", "too short", "should have lines", "should not occur",
    "should not happen", "needs a passphrase", "hex digits", "incompatible", "suspicion",
    "forgot your passphrase", "not imported", "no characters typed", "and was stopped", "please change",
    "not exported", "no export", "unsafe", "give up", "still empty!", "still undetermined", "info missing",
    "messed up", "returning dummy", "could still not",
};

// Words of a warning the work goes on after, whatever failure words it holds.
const char* const going_on_words[] = {
    "trying direct call", "inserted candidate",
};

// The echo of the user's own cancel or decline is no failure, whatever words it uses.
const char* const cancel_words[] = {
    "cancel", "timeout", "no file selected", "no file selcted", "no file chosen", "empty filename",
};
// Compared with the whole text, not searched for: "aborting" alone is a cancel echo, while
// "aborting: disk full" falls through to the failure word "abort".
const char* const cancel_texts[] = {
    "aborting", "aborted", "aborted, do nothing!", "aborting ..try again",
};

} // namespace

bool reports_failure(const wxString& text)
{
    // Trim() strips the right end and Trim(false) the left, so a trailing line break does not
    // defeat the exact comparison below.
    const wxString lower = text.Lower().Trim().Trim(false);
    for (const char* t : cancel_texts)
        if (lower == t)
            return false;
    // Has to come before the failure words: "Error: no file selected" holds "error" and still
    // counts as a cancel.
    for (const char* w : cancel_words)
        if (lower.Contains(w))
            return false;
    for (const char* w : going_on_words)
        if (lower.Contains(w))
            return false;
    for (const char* w : failure_words)
        if (lower.Contains(w))
            return true;
    return false;
}

int shown_seconds(const wxString& text, int seconds)
{
    // With 2 seconds asked for, "Write failed" gets 0 and stays open, while "Saved" keeps its 2.
    return reports_failure(text) ? 0 : seconds;
}
