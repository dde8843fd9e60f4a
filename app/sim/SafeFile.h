// Writing a file of a report so that it is there whole or not at all, and never through a link
// someone planted in the folder: the bytes go to a new file of a unique name beside the target
// (created exclusively, not following links), are flushed to the disk, and the new file is then
// renamed over the target. A link at the target's name is replaced, its target untouched. Every
// file the simulator, merge and compare write goes through here; nothing in it is particular to
// them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app::sim {

// False, with one line naming the file and the reason in `error` (a full disk, a folder that
// cannot be written), when the target could not be replaced; the target is then as it was and
// no temporary file is left behind.
bool WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     std::string& error);

}  // namespace app::sim
