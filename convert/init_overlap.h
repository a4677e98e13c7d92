// Whether a run would write into the folder it reads: the old and the new
// init folder must lie apart.
#pragma once

#include <string>
#include <string_view>

// The init folder a run works on for path field `field` ("C:\ZTC_OLDINST",
// "d:\new\init\"), normalised as the driver does: ending in a separator,
// lower case, "init\" appended when it holds no "init". A normalised path
// comes back unchanged.
std::string init_path_of(std::string field);

// True when the init folders of path fields `source` and `dest` are the same
// folder or one lies inside the other, where they really lie (links
// followed, parts that do not exist yet taken as they would be created);
// then `*message` says so, naming both, for the user. A folder that cannot
// be resolved at all counts as apart: the steps report on it.
bool init_folders_overlap(const std::string& source, const std::string& dest,
                          std::string* message);

// The refusal of a run, before anything changes, whose init folders of path
// fields `source` and `dest` overlap: true, after telling the user why on
// standard error, when they do. The caller's run log then gets
// kInitOverlapLogLine.
bool refuse_overlapping_init_folders(const std::string& source,
                                     const std::string& dest);

// The run-log line of a run refused because its folders overlap.
inline constexpr const char* kInitOverlapLogLine =
    "CONVERT: ERROR: old and new init folder overlap, nothing converted\n";
// The same without its line end: the error the run tells of.
inline constexpr std::string_view kInitOverlapError =
    std::string_view(kInitOverlapLogLine)
        .substr(0, std::string_view(kInitOverlapLogLine).size() - 1);

// True when path field `field` holds "init" (so the driver takes it as the
// init folder itself) yet looks like an installation: it holds an INIT
// folder of its own and no INI file at its top ("C:\Backup_Initial\OLD").
// Its files would then be copied one level too deep and no setting carried.
// `*message` then names the folder and says what to give instead. A folder
// that cannot be listed is left to the steps.
bool init_folder_looks_like_installation(const std::string& field,
                                         std::string* message);

// The refusal of a run, before anything changes, whose old or new init
// folder looks like an installation: true, after telling the user why on
// standard error, when one does. The caller's run log then gets
// kInitMisreadLogLine.
bool refuse_installation_as_init_folder(const std::string& source,
                                        const std::string& dest);

inline constexpr const char* kInitMisreadLogLine =
    "CONVERT: ERROR: an init folder holds an INIT folder of its own, nothing "
    "converted\n";
inline constexpr std::string_view kInitMisreadError =
    std::string_view(kInitMisreadLogLine)
        .substr(0, std::string_view(kInitMisreadLogLine).size() - 1);
