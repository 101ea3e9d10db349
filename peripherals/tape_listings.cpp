// The tape unit's recordings: the file list of what is on the tape, listings of its BASIC
// programs, and listings added to it.
#include "peripherals/listing_window.h"
#include "peripherals/recordings/machine_text.h"
#include "peripherals/tape.h"
#include "peripherals/tape_dialog.h"
#include "settings/choose_file.h"
#include "settings/settings.h"

#include <QFont>
#include <QInputDialog>
#include <QListWidget>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Language 0 is French and any other value gives English; callers build both texts beforehand.
void tell(TapeWindow& t, const std::string& french, const std::string& english) {
    MessageBoxText b;
    b.caption = message(t.settings.language, Message::warning_caption);
    b.text = t.settings.language == 0 ? french : english;
    b.icon = BoxIcon::warning;
    show_box_with(t.hooks.show_box, b);
}

BasicVersion settings_basic(const Settings& s) {
    return s.basic_variant == 0 ? BasicVersion::basic8 : BasicVersion::basic14;
}

// The name a listing's file suggests: its name without folder and extension, in upper case,
// spaces left out, at most 5 characters.
QString suggested_name(const std::string& path) {
    // "/tapes/my game.txt" becomes "my game", then "MYGAME", and is cut to "MYGAM". Spaces go
    // before the cut so that they do not use up characters. A dot in first place is no extension:
    // ".txt" keeps its whole name.
    size_t slash = path.rfind('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return QString::fromStdString(base).toUpper().remove(' ').left(recording_name_max);
}

} // namespace

// A header at offset 1500 gives "0003 : " and the name. Without a recording the row ends there;
// otherwise kind, length and any "BAD" follow.
std::string tape_window_entry(size_t header, const std::string& name, const Recording* r) {
    char head[32];
    std::snprintf(head, sizeof head, "%04d : ", int(header / tape_list_unit));
    std::string entry = head + name;
    if (!r) return entry;
    size_t shown = 0;
    // Counts characters rather than bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so an
    // accented letter of two bytes counts once. "AB" counts 2 and gets 3 spaces, which keeps the
    // next column aligned for names of up to 5 characters.
    for (char c : name) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    entry += std::string(shown < 5 ? 5 - shown : 0, ' ');
    std::string kind = recording_kind_name(r->kind);
    if (r->kind == RecordingKind::memory) {
        char at[8];
        std::snprintf(at, sizeof at, " $%04X", r->load_address);
        kind += at;
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, "  %-12s %5zu", kind.c_str(), r->length);
    return entry + tail + (r->whole ? "" : "  BAD");
}

void tape_window_list_recordings(TapeWindow& t) {
    const Tape& tape = t.tape;
    // Taken before the early return below, so that a tape without data is also remembered and the
    // timer does not list it again at each tick.
    t.seen = {tape.data.get(), tape.length, tape.position, tape.mounted, tape.modified};
    t.rows.clear();
    t.file_list->clear();
    if (!tape.mounted || !tape.data) {
        t.recordings.clear();
        return;
    }
    const std::span<const uint8_t> bytes(tape.data.get(), tape.length);
    t.recordings = recordings_find(bytes);
    // Every "TZ" as the tape unit has always listed it; those that begin a recording say
    // what it is.
    std::vector<std::string> names = tape_file_list(tape);
    // `k` counts the names used and `found` the recordings passed. Both only move forward, so
    // tape_file_list must give its names in tape order, one for each "TZ" met here, and
    // recordings_find must sort by header.
    size_t k = 0, found = 0;
    // Written as i + 1 < length because length - 1 would wrap round on an empty tape.
    for (size_t i = 0; i + 1 < tape.length && k < names.size(); ++i) {
        if (bytes[i] != 0x54 || bytes[i + 1] != 0x5A) continue;
        const Recording* r = nullptr;
        while (found < t.recordings.size() && t.recordings[found].header < i) ++found;
        if (found < t.recordings.size() && t.recordings[found].header == i)
            r = &t.recordings[found];
        const std::string& listed = names[k++];
        // In "0003 : GAME" the separator is at 4, so the name starts at 7. The first " : " is the
        // one after the number, so a name that contains another stays whole.
        std::string name = listed.substr(listed.find(" : ") + 3);
        if (r) name = machine_text(r->name);
        auto* item = new QListWidgetItem(ui_string(tape_window_entry(i, name, r)));
        // The recording the tape stands in is shown in bold.
        if (r && tape.position >= r->start && tape.position < r->end) {
            // The end is exclusive: for a recording from 100 to 200, position 200 is no longer
            // inside it.
            QFont bold = t.file_list->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        t.file_list->addItem(item);
        // Exactly one entry per list item, -1 included, or a double-click would open the wrong
        // recording. Indices are stored, and they hold only until `recordings` is next replaced.
        t.rows.push_back(r ? int(r - t.recordings.data()) : -1);
    }
}

void tape_window_follow(TapeWindow& t) {
    const Tape& tape = t.tape;
    // Compares the buffer's address, length, position and flags, not its bytes. Reading moves the
    // position too, so the bold row follows a tape being played.
    TapeWindow::Seen now{tape.data.get(), tape.length, tape.position, tape.mounted, tape.modified};
    if (now != t.seen) tape_window_list_recordings(t);
}

void tape_window_open_listing(TapeWindow& t, int row) {
    if (row < 0 || size_t(row) >= t.rows.size()) return;
    // `r` points into t.recordings, which a relisting replaces. A message box may let the timer
    // run, so each branch that shows one returns without using `r` again.
    const Recording* r =
        t.rows[size_t(row)] < 0 ? nullptr : &t.recordings[size_t(t.rows[size_t(row)])];
    if (!r || (r->kind != RecordingKind::basic && r->kind != RecordingKind::basic8)) {
        tell(t, "Ce n'est pas un programme BASIC.", "This is no BASIC program.");
        return;
    }
    if (!r->whole) {
        tell(t, "Cet enregistrement est abîmé : " + r->problem + ".",
             "This recording is damaged: " + r->problem + ".");
        return;
    }
    ProgramRead program = recording_program(*r);
    ListingWindowHooks hooks;
    hooks.show_box = t.hooks.show_box;
    // The panel is deleted on closing, along with its children. Handing on its parent as owner
    // lets a listing stay open after that; only a panel without a parent owns the listing itself.
    QWidget* owner = t.parentWidget() ? t.parentWidget() : &t;
    auto* w = new ListingWindow(owner, machine_text(r->name),
                                basic_listing(program.program, recording_basic(*r)),
                                t.settings.language, std::move(hooks));
    w->show();
}

void tape_window_add_listing(TapeWindow& t) {
    // Mounting and protection are checked before any question is asked, since tape_write_byte
    // refuses bytes in both cases.
    if (!t.tape.mounted) {
        tell(t, "Aucune cassette n'est chargée.", "No tape is loaded.");
        return;
    }
    if (t.settings.tape_write_protect != 0) {
        tell(t, "La cassette est protégée en écriture.", "The tape is write-protected.");
        return;
    }
    FileChoiceStart start{"", "", t.settings.language};
    std::string path;
    if (choose_file(file_purpose_text, start, path, &t) != 0) return;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The buffer iterators leave the stream's state alone, so this catches a file that did not
    // open, while an empty one goes on to the checks below.
    if (!in) {
        tell(t, "Le fichier " + path + " n'a pas pu être lu.",
             "The file " + path + " could not be read.");
        return;
    }
    // The whole text is converted before the name is asked and before a byte is written, so a
    // refused line leaves the tape untouched.
    ListingEntry entry = basic_enter_listing(text, settings_basic(t.settings));
    if (entry.error) {
        std::string where = path + ":" + std::to_string(entry.error->line) + ": ";
        tell(t, "Le BASIC refuserait cette ligne du listing :\n" + where + entry.error->message,
             "The BASIC would refuse this line of the listing:\n" + where + entry.error->message);
        return;
    }
    if (entry.program.lines.empty()) {
        tell(t, "Le fichier " + path + " ne contient aucune ligne de programme.",
             "The file " + path + " holds no program lines.");
        return;
    }

    QInputDialog ask(&t);
    ask.setObjectName("listing_name");
    bool french = t.settings.language == 0;
    ask.setWindowTitle(french ? QString::fromUtf8(" KELVANE - Nom du programme")
                              : QString(" KELVANE - Program name"));
    ask.setLabelText(french ? QString::fromUtf8("Nom de l'enregistrement (5 caractères au plus) :")
                            : QString("Name of the recording (at most 5 characters):"));
    ask.setTextValue(suggested_name(path));
    if (ask.exec() != QDialog::Accepted) return;
    std::string typed = ask.textValue().toStdString();
    // Characters without a machine code and names that recording_name rejects both end as an empty
    // optional, hence the single message for the two.
    MachineCodes codes = machine_codes(typed);
    std::optional<std::vector<uint8_t>> name =
        codes.bad ? std::nullopt : recording_name(codes.codes);
    if (!name) {
        tell(t, "Le nom \"" + typed + "\" ne convient pas : 5 caractères au plus.",
             "The name \"" + typed + "\" will not do: 5 characters at most.");
        return;
    }

    // Recorded at the tape's end as CSAVE would record it; the tape stays where it was.
    std::vector<uint8_t> bytes = recording_of_program(*name, basic_program_bytes(entry.program));
    size_t back = t.tape.position;
    // At the end writes append; anywhere else they would overwrite the recordings there. Going
    // through tape_write_byte leaves growth of the buffer and the marks for the idle write-back to
    // the tape.
    tape_set_position(t.tape, int64_t(t.tape.length));
    for (uint8_t b : bytes) tape_write_byte(t.tape, t.settings, b);
    tape_set_position(t.tape, int64_t(back));
    // The timer renews only the list; this call also renews the name line and the counter.
    tape_window_refresh_file_list(t);
}
