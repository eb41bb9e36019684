#pragma once
// The worker threads of the signing and verifying dialogs. Both are joinable:
// the dialog starts one (Create, Run), goes on on the GUI thread, and Waits
// for it before it reads the results; they open no window (their messages
// queue for the GUI thread, core/messages.h).
#include <wx/string.h>
#include <wx/thread.h>

#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"

class ephem_prec;

// Precalculates an ephemeral key into the dialog's record on the thread's own
// copy of the signer's domain; afterwards busy is 0 and ready 1, whatever the
// result (a failed precalculation leaves empty 1, so it is not used). At most
// one lives at a time per record.
class prec_Thread : public wxThread {
public:
    prec_Thread(ephem_prec* record, const ellipdomain& domain);
    ~prec_Thread() override;

    ephem_prec* record;
    ellipdomain domain;

protected:
    ExitCode Entry() override;
};

// Verifies a signature off the GUI thread (show_progress 0) and stores the
// result through `result`, which the creator keeps alive until the Wait.
class ver_Thread : public wxThread {
public:
    ver_Thread(const wxString& file, const ellipdomain& domain, const ellpoint& q_point,
               const longnumber& r, const longnumber& s, const wxString& hash_name,
               bool* result);
    ~ver_Thread() override;

    wxString file;
    ellipdomain domain;
    ellpoint q_point;
    longnumber r;
    longnumber s;
    wxString hash_name;
    bool* result;

protected:
    ExitCode Entry() override;
};

// Largest file the verifying dialog hands to a ver_Thread.
constexpr long long ver_thread_max_bytes = 2000000;
