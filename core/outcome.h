#pragma once
// How a conversion ends and the two files it leaves: the same for every
// front end.

namespace obrantis {

inline constexpr int kExitConverted = 0;    ///< the model script was written
inline constexpr int kExitFormatError = 1;  ///< a capture record or the layout could not be read
inline constexpr int kExitFailure = 2;      ///< runtime failure, with a diagnostic

inline constexpr const char* kWorkFileName = "obrantis.tmp";
inline constexpr const char* kModelScriptName = "obrantis.out";

}  // namespace obrantis
