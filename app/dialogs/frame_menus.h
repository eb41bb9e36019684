#pragma once
// The main menu's place in the start-up: building the menu bar, binding its
// handlers and disabling the GnuPG items, each a step of its own.
// The main menu installs its functions here; without them the window has no
// menu bar.
class harbinwellFrame;

struct frame_menu_hooks {
    void (*build_menu_bar)(harbinwellFrame& frame) = nullptr;
    void (*bind_handlers)(harbinwellFrame& frame) = nullptr;
    void (*disable_gnupg_items)(harbinwellFrame& frame) = nullptr;
};

void set_frame_menu_hooks(const frame_menu_hooks& hooks);
