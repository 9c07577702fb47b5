#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/Trace.h"

// The user's reference traces: up to kCapacity named traces, each with a colour index that stays
// with it for its life and a shown/hidden flag, kept across restarts as one trace CSV per trace
// (TraceWriter's, with "colour" and "shown" among its facts) in a folder the caller gives.
//
// Every change is written before it is taken: Add, Rename and SetShown write the trace's file
// whole into a temporary file and rename it over the old one (TraceWriter::Save), Remove deletes
// the file; when the disk refuses, the call fails with the reason and the store stays as it was,
// so what is shown is always what the next start will load. A trace's file name is chosen once,
// from its name when it is added, and kept through renames (a rename then rewrites one file
// instead of writing one and deleting another, which a crash could leave half done).
//
// Load reads every "*.csv" file of the folder that does not begin with a dot (a temporary left
// by a crash does); a file that cannot be read is skipped and reported, and stays on the disk
// untouched; so do files beyond kCapacity (the oldest traces are loaded first). A colour that a
// file gives twice or not at all becomes the lowest free one; a name given twice gets a suffix.
//
// Entries are identified by an id that never changes while the store lives (names change, and
// positions shift when one is removed). The entry order is the order of adding (at Load: of
// creation time).
//
// Threads: one thread (the UI's); not safe to call from two. The traces it hands out are
// immutable and may go to any thread.
class TraceStore {
public:
    static constexpr size_t kCapacity = 8;
    static constexpr int kColours = 8;

    struct Entry {
        uint64_t _nId = 0;
        TracePtr _pTrace;
        int _iColour = 0; // 0 to kColours - 1, unique in the store
        bool _bShown = true;
        std::filesystem::path _file; // where the trace is kept
    };

    explicit TraceStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return _folder; }

    // Forgets the entries and loads the folder (a missing folder holds no traces). Returns one
    // message per file skipped, not loaded or loaded with lines skipped, each naming the file
    // and the reason; empty when every file loaded cleanly.
    std::vector<std::string> Load();

    const std::vector<Entry>& Entries() const { return _vEntries; }
    const Entry* Find(uint64_t id) const;
    bool IsFull() const { return _vEntries.size() >= kCapacity; }

    // Stores trace, shown, with the lowest free colour, under its name, or Trace::DefaultName of
    // its creation time when it has none; a name already taken gets " (2)", " (3)"...; creates
    // the folder if needed. Returns the new entry's id, or 0 with *pError (store full, the
    // folder or file could not be written).
    uint64_t Add(TracePtr trace, std::string* pError);
    // Renames to name (cleaned as Trace::CleanName does). Refuses an empty name and one that
    // another entry has.
    bool Rename(uint64_t id, std::string_view name, std::string* pError);
    bool SetShown(uint64_t id, bool shown, std::string* pError);
    bool Remove(uint64_t id, std::string* pError);

    // name, or name with the first free " (n)" suffix among the entries' names.
    std::string UniqueName(std::string_view name) const;

private:
    Entry* Lookup(uint64_t id, std::string* pError);
    int FreeColour() const;
    std::filesystem::path NewFile(std::string_view name) const;

    std::filesystem::path _folder;
    std::vector<Entry> _vEntries;
    uint64_t _nNextId = 1;
};
