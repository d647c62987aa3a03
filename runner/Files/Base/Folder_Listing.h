// Folder_Listing: a folder's entries as last read, kept while the folder stands unchanged. The
// file search lists from it, and so does the lookup of a name missing as given (LoadSave), which
// looks for the entry that differs from it only in letter case: a game asks for the same few
// names again and again (a level menu's search in every step, its level files by lower-case
// name), and an unchanged folder is then looked at, not read.
//
// A folder is trusted to be unchanged while its device, inode and modification time are those
// of the reading, unless it had changed shortly before the reading: a later change within the
// same tick of the file system's clock would leave the time as it was. A time with nanoseconds
// comes from a clock that ticks at least every few milliseconds (a tenth of a second is waited);
// one in whole seconds may tick every two (as on FAT). An untrusted folder is read at every
// look. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An entry as read: a file, a folder, or something to ask about whenever it is used (a link,
// whose target may change without the folder changing, or an entry whose kind the file system
// does not tell and that could not be asked).
enum class FolderEntryKind : uint8_t { File, Folder, Ask };
struct FolderEntry {
    std::string name;
    FolderEntryKind kind;
};

struct FolderListing {
    // A number of its own for each reading of a folder: what a caller worked out from one
    // listing holds while the number stays.
    uint64_t reading = 0;
    // Without "." and "..", in the order of Folder_Before.
    std::vector<FolderEntry> entries;
};

// The folder's listing (the folder's path as given, without a '/' at its end), read again when
// the folder may have changed; null when it is no folder or cannot be read. The listing stands
// until the next call.
const FolderListing* Folder_Listing(const std::string& folder);

// The order of a listing: by name ignoring the letter case of ASCII letters, then byte for byte.
bool Folder_Before(const std::string& a, const std::string& b);

// The entries of the folder whose names differ from name only in the letter case of ASCII
// letters (name itself among them when it is there), in the listing's order; none when the
// folder cannot be read.
std::vector<std::string> Folder_EntriesIgnoringCase(const std::string& folder, const std::string& name);

// How many times a folder has been read since the program started (a seam for tests: a look
// answered from what was kept reads nothing).
uint64_t Folder_Readings();
