/*
 * Keeps a short list of traces in memory in step with one CSV file per entry. Add, Rename and
 * SetShown build the new state in a separate Entry, pass it to Save and touch _vEntries only once
 * the write has succeeded; Remove deletes the file first and the entry second. Load goes the other
 * way: it gathers and sorts the files, settles colours and names, and fills the list without
 * writing anything back. Pointers from Find and Lookup lead into _vEntries, so they hold only
 * until the next Load, Add or Remove.
 */
#include "dsp/TraceStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"

namespace {

// These keys must stay lower case: TraceReader returns unknown keys that way and Load compares
// them exactly.
constexpr std::string_view kColourKey = "colour";
constexpr std::string_view kShownKey = "shown";

// Colour and visibility travel as other facts of the trace, so changing either rewrites the whole
// file, points included.
bool Save(const TraceStore::Entry& entry, std::string* pError) {
    const std::pair<std::string, std::string> facts[] = {
        {std::string(kColourKey), std::to_string(entry._iColour)},
        {std::string(kShownKey), entry._bShown ? "yes" : "no"}};
    return TraceWriter::Save(entry._file, *entry._pTrace, TraceWriter::Format::Csv, facts, pError);
}

// A file name from a trace name: what a file system or a shell would stumble on becomes '_'.
std::string FileStem(std::string_view name) {
    std::string stem;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so that UTF-8 letters stay whole; "A/B: left" becomes "A_B_
        // left".
        const bool plain = b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                           (b >= 'a' && b <= 'z') || std::strchr(" -_.,()+=@", c) != nullptr;
        stem += plain ? c : '_';
    }
    // A file name with a leading dot would be passed over by Load.
    while (!stem.empty() && (stem.front() == '.' || stem.front() == ' '))
        stem.erase(0, 1);
    constexpr size_t kMaxStem = 100;
    if (stem.size() > kMaxStem) {
        // The cut must not split a UTF-8 character, so it moves back while the first byte to be
        // dropped is a continuation byte. With a two-byte letter at bytes 99 and 100, cut goes
        // from 100 to 99 and the letter is dropped whole.
        size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem.empty() ? std::string("trace") : stem;
}

void SetError(std::string* pError, std::string text) {
    if (pError != nullptr)
        *pError = std::move(text);
}

} // namespace

TraceStore::TraceStore(std::filesystem::path folder) : _folder(std::move(folder)) {}

std::vector<std::string> TraceStore::Load() {
    // _nNextId is not reset, so an id handed out before a reload cannot match another trace after
    // it.
    _vEntries.clear();
    std::vector<std::string> messages;
    std::error_code error;
    if (!std::filesystem::exists(_folder, error))
        return messages;
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator it(_folder, error);
    if (error) {
        messages.push_back(_folder.string() + ": cannot be read (" + error.message() + ")");
        return messages;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops, the error is
    // reported below and the files found so far are still loaded.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with(".") || path.extension() != ".csv")
            continue;
        files.push_back(path);
    }
    if (error)
        messages.push_back(_folder.string() + ": cannot be read to its end (" + error.message() +
                           ")");
    // Directory order is unspecified; sorting by path makes the outcome of ties in time, colour
    // and name repeatable.
    std::sort(files.begin(), files.end());

    struct Loaded {
        Entry entry;
        int colour = -1; // as the file gives it
    };
    std::vector<Loaded> loaded;
    for (const std::filesystem::path& path : files) {
        TraceReader::Result result = TraceReader::Load(path);
        if (!result._pTrace) {
            messages.push_back(result._sError + "; skipped");
            continue;
        }
        if (!result._sNote.empty())
            messages.push_back(result._sNote);
        Loaded one;
        one.entry._pTrace = std::move(result._pTrace);
        one.entry._file = path;
        for (const auto& [key, value] : result._vOtherFacts) {
            // Just a single digit from "0" to "7" counts; "8" or "12" leaves colour at -1, and the
            // second pass below picks one.
            if (key == kColourKey && value.size() == 1 && value[0] >= '0' &&
                value[0] < '0' + kColours)
                one.colour = value[0] - '0';
            else if (key == kShownKey)
                one.entry._bShown = value != "no";
        }
        loaded.push_back(std::move(one));
    }
    // Being stable, the sort leaves traces of equal creation time in path order.
    std::stable_sort(loaded.begin(), loaded.end(), [](const Loaded& a, const Loaded& b) {
        return a.entry._pTrace->Facts()._stCreated < b.entry._pTrace->Facts()._stCreated;
    });
    // Reported before the resize, which discards the paths: with 10 traces loaded, those at index
    // 8 and 9 are named here.
    for (size_t i = kCapacity; i < loaded.size(); ++i)
        messages.push_back(loaded[i].entry._file.string() + ": not loaded (at most " +
                           std::to_string(kCapacity) + " traces are kept)");
    if (loaded.size() > kCapacity)
        loaded.resize(kCapacity);

    // Colours take two passes, so that one filled in for a file without a colour cannot displace
    // one a later file asks for. Files asking for 2, 2 and nothing end with 2, 0 and 1.
    bool taken[kColours] = {};
    for (Loaded& one : loaded) {
        if (one.colour >= 0 && !taken[one.colour]) {
            taken[one.colour] = true;
            one.entry._iColour = one.colour;
        } else {
            one.colour = -1;
        }
    }
    for (Loaded& one : loaded) {
        if (one.colour < 0) {
            // A free colour is always found, since at most kCapacity entries remain and kColours
            // is no smaller; lowering kColours below it would make this index run past the array.
            one.entry._iColour = int(std::find(taken, taken + kColours, false) - taken);
            taken[one.entry._iColour] = true;
        }
        const std::string& name = one.entry._pTrace->Name();
        // UniqueName looks at _vEntries, which grows with each turn of this loop, so the older of
        // two equal names keeps it.
        const std::string unique = UniqueName(
            name.empty() ? Trace::DefaultName(one.entry._pTrace->Facts()._stCreated) : name);
        // The new name lives in memory alone until a later Save of this entry. name may refer into
        // the trace replaced here, so it must not be used afterwards.
        if (unique != name)
            one.entry._pTrace = one.entry._pTrace->Renamed(unique);
        one.entry._nId = _nNextId++;
        _vEntries.push_back(std::move(one.entry));
    }
    return messages;
}

const TraceStore::Entry* TraceStore::Find(uint64_t id) const {
    for (const Entry& entry : _vEntries) {
        if (entry._nId == id)
            return &entry;
    }
    return nullptr;
}

// The changeable counterpart of Find, which also reports an unknown id, so callers just return
// false.
TraceStore::Entry* TraceStore::Lookup(uint64_t id, std::string* pError) {
    for (Entry& entry : _vEntries) {
        if (entry._nId == id)
            return &entry;
    }
    SetError(pError, "no such trace");
    return nullptr;
}

int TraceStore::FreeColour() const {
    for (int colour = 0; colour < kColours; ++colour) {
        if (std::none_of(_vEntries.begin(), _vEntries.end(),
                         [&](const Entry& entry) { return entry._iColour == colour; }))
            return colour;
    }
    // Reached only when every colour is in use; Add has refused a full store before it asks.
    return 0;
}

std::string TraceStore::UniqueName(std::string_view name) const {
    const auto taken = [&](std::string_view candidate) {
        return std::any_of(_vEntries.begin(), _vEntries.end(),
                           [&](const Entry& entry) { return entry._pTrace->Name() == candidate; });
    };
    std::string candidate(name);
    // Numbering starts at 2, the unsuffixed name counting as the first: with "Left" and "Left (2)"
    // taken, the result is "Left (3)".
    for (size_t n = 2; taken(candidate); ++n)
        candidate = Trace::CleanName(std::string(name) + " (" + std::to_string(n) + ")");
    return candidate;
}

std::filesystem::path TraceStore::NewFile(std::string_view name) const {
    const std::string stem = FileStem(name);
    std::filesystem::path file = _folder / (stem + ".csv");
    for (size_t n = 2;; ++n) {
        std::error_code error;
        // The disk is checked as well as the entries, because the folder may hold files that Load
        // skipped, and Save would replace them. The entries are checked too, so a path stays
        // reserved even if its file has vanished.
        const bool used = std::filesystem::exists(file, error) ||
                          std::any_of(_vEntries.begin(), _vEntries.end(),
                                      [&](const Entry& entry) { return entry._file == file; });
        if (!used)
            return file;
        file = _folder / (stem + " (" + std::to_string(n) + ").csv");
    }
}

uint64_t TraceStore::Add(TracePtr trace, std::string* pError) {
    if (!trace) {
        SetError(pError, "no trace to store");
        return 0;
    }
    if (IsFull()) {
        SetError(pError, "the store holds " + std::to_string(kCapacity) +
                             " traces already; delete one first");
        return 0;
    }
    std::error_code error;
    std::filesystem::create_directories(_folder, error);
    if (error) {
        SetError(pError, _folder.string() + ": cannot be made (" + error.message() + ")");
        return 0;
    }
    const std::string& name = trace->Name();
    const std::string unique =
        UniqueName(name.empty() ? Trace::DefaultName(trace->Facts()._stCreated) : name);
    Entry entry;
    // The file name below is made from unique, so it matches the name that is stored and not the
    // one that came in.
    entry._pTrace = unique == name ? std::move(trace) : trace->Renamed(unique);
    entry._iColour = FreeColour();
    entry._file = NewFile(unique);
    if (!Save(entry, pError))
        return 0;
    // The id is drawn after the write, so a failed Add uses none up. Ids start at 1, which leaves
    // 0 free to mean failure.
    entry._nId = _nNextId++;
    _vEntries.push_back(std::move(entry));
    return _vEntries.back()._nId;
}

bool TraceStore::Rename(uint64_t id, std::string_view name, std::string* pError) {
    Entry* const pEntry = Lookup(id, pError);
    if (pEntry == nullptr)
        return false;
    const std::string clean = Trace::CleanName(name);
    if (clean.empty()) {
        SetError(pError, "a trace needs a name");
        return false;
    }
    // Nothing to write. This also keeps the entry's own name from counting as taken in the next
    // check.
    if (clean == pEntry->_pTrace->Name())
        return true;
    if (UniqueName(clean) != clean) {
        SetError(pError, "a trace named \"" + clean + "\" exists already");
        return false;
    }
    // The copy keeps _file, so Save replaces the same file under the new name; if that fails, the
    // entry itself is still unchanged.
    Entry renamed = *pEntry;
    renamed._pTrace = pEntry->_pTrace->Renamed(clean);
    if (!Save(renamed, pError))
        return false;
    *pEntry = std::move(renamed);
    return true;
}

bool TraceStore::SetShown(uint64_t id, bool shown, std::string* pError) {
    Entry* const pEntry = Lookup(id, pError);
    if (pEntry == nullptr)
        return false;
    // An unchanged flag costs no disk write.
    if (pEntry->_bShown == shown)
        return true;
    Entry changed = *pEntry;
    changed._bShown = shown;
    if (!Save(changed, pError))
        return false;
    *pEntry = std::move(changed);
    return true;
}

bool TraceStore::Remove(uint64_t id, std::string* pError) {
    Entry* const pEntry = Lookup(id, pError);
    if (pEntry == nullptr)
        return false;
    // A file that is already gone counts as deleted; otherwise its entry could never be removed.
    if (::unlink(pEntry->_file.c_str()) != 0 && errno != ENOENT) {
        // errno is copied first, since building the message may change it.
        const int error = errno;
        SetError(pError,
                 pEntry->_file.string() + ": cannot be deleted (" + std::strerror(error) + ")");
        return false;
    }
    // pEntry points into the vector's own array, so the subtraction gives its index.
    _vEntries.erase(_vEntries.begin() + (pEntry - _vEntries.data()));
    return true;
}
