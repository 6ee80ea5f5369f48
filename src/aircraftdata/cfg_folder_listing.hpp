#pragma once
// What lies in an aircraft's folder, listed once for all the livery sections of its
// aircraft.cfg: twenty sections ask for the same two model folders and flight-model file
// and for a texture folder each, and one listing answers them all instead of a status
// request per name.

#include "platform/files.hpp"
#include "platform/folder_tree.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

class CfgFolderListing {
public:
    explicit CfgFolderListing(std::string folder) : folder_(std::move(folder)) {}
    // The folder as a walk has listed it already.
    CfgFolderListing(std::string folder, const std::vector<platform::TreeEntry>& entries);

    // The type of the folder joined with `name` (links followed), as platform::fileType
    // gives it: the name is compared as Windows does, exactly first, then without regard to
    // case, with trailing dots and blanks dropped. A name that holds a separator, an entry
    // the listing could not give a type for, and a folder that cannot be listed are asked
    // for directly (which raises as platform::fileType does, but a path too long for the
    // file system is not found).
    platform::FileType typeOf(std::string_view name);

private:
    void list();
    template <typename Entries> void take(Entries& entries);

    std::string folder_;
    bool listed_ = false;
    bool listable_ = false;
    std::unordered_map<std::string, platform::FileType> byName_;
    std::unordered_map<std::string, platform::FileType> byUpperName_; // the first of names equal but for case
};

} // namespace kiv
