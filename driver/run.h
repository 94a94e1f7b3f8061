#pragma once
// One whole conversion, callable in-process.

#include <filesystem>
#include <istream>
#include <ostream>

namespace obrantis {

inline constexpr int kExitConverted = 0;    ///< the model script was written
inline constexpr int kExitFormatError = 1;  ///< a capture record could not be decoded
inline constexpr int kExitFailure = 2;      ///< runtime failure, diagnostic on `err`

inline constexpr const char* kWorkFileName = "obrantis.tmp";
inline constexpr const char* kModelScriptName = "obrantis.out";

/// Converts the capture-history file on `in`: writes the console lines to
/// `out`, the work file and the model script into `dir`, a diagnostic to
/// `err` on failure. Returns the exit status.
int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir);

struct Conversion;

/// The same, with the conversion record supplied by the caller, who can look
/// at the final tallies afterwards. `conv` must be freshly constructed.
int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        Conversion& conv);

}  // namespace obrantis
