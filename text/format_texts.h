#pragma once
// The converter's own format texts: every fixed-width line it writes comes
// from one of these.

#include "text/format_writer.h"

namespace obrantis::formats {

/// One text as a line; reading every line.
inline constexpr FormatText kLine{"(a)"};
/// The header echo: "INPUT:" and columns 1-70 of the line.
inline constexpr FormatText kEcho{"(A,A)"};
/// A cohort heading without losses.
inline constexpr FormatText kCohortShort{"(A,I6,A,i3,A)"};
/// A cohort heading with the loss count.
inline constexpr FormatText kCohortLong{"(A,I6,A,i3,A,i2,a)"};
/// A row of up to 20 cells.
inline constexpr FormatText kCellRow{"(20(I4,2H:;))"};
/// PROC TITLE.
inline constexpr FormatText kTitleStatement{"(A,A,A)"};
/// PROC MODEL.
inline constexpr FormatText kModelStatement{"(A,I3.3,A,i2.2,a)"};
/// The interval lengths, eight to a line.
inline constexpr FormatText kIntervals{"((8(1x,f8.4)))"};
/// A label statement S(k)=NAME(i);.
inline constexpr FormatText kLabelStatement{"(a,i3,a,i3,a,a,a)"};
/// A 12-column parameter label.
inline constexpr FormatText kLabel{"(a,i3,a,a)"};
/// An equality constraint S(k)=S(f).
inline constexpr FormatText kEquality{"('S(',i3,')=S(',i3,') /* ',a,'=',a,'*/;')"};
/// A fixed-value constraint S(k)=1.0.
inline constexpr FormatText kFixed{"('S(',i3,')=1.0 /* ',a,' */;')"};

}  // namespace obrantis::formats
