#pragma once
// The signing dialogs' timer periods, which tests shorten. Their questions
// (files, key pickers) go through core/ask_user.h.

// The signing dialog's idle tick in milliseconds (6000; tests shorten it).
int& signing_idle_period();

// The timestamp dialogs' idle tick in milliseconds (30000; tests shorten it).
int& timestamp_idle_period();
