// What the emulated system asks of the front end that shows it (the Qt window, kelvane-run, a
// web page): the one interface that points from the system to its host. The system and the
// tape call it; each front end fills the entries it has, and any entry may be null (nothing
// to show, nothing to ask).
//
// Views are told to show their part again after a change that concerns them: the picture at
// each frame and while paused, the status bar, the Pause command's check mark, and the tape
// unit's counter, file list (with its name line and counter) and Protection box. Warnings are
// message numbers; the host queues them and shows them later, one at a time, outside the
// emulation. The file chooser is asked for a tape to load, starting in a folder.
#pragma once

#include "data/messages/message_names.h"

#include <optional>
#include <string>

struct Host {
    void* context = nullptr;
    void (*present_frame)(void* context) = nullptr;
    void (*refresh_status_bar)(void* context) = nullptr;
    void (*pause_changed)(void* context, bool paused) = nullptr;
    void (*refresh_tape_counter)(void* context) = nullptr;
    void (*refresh_tape_list)(void* context) = nullptr;
    void (*refresh_tape_protection)(void* context) = nullptr;
    void (*post_warning)(void* context, Message message) = nullptr;
    // The mounted tape's file was changed on disk by someone else: its write-back is held
    // until the host decides (asked once per change).
    void (*tape_changed_on_disk)(void* context, const std::string& path) = nullptr;
    // A tape file, opened in `folder`; nullopt when the user cancels.
    std::optional<std::string> (*choose_tape_path)(void* context,
                                                   const std::string& folder) = nullptr;
};
