# A capture-history file of `records` records over `periods` periods, byte for
# byte the one the project's benchmarks generate (bench/input_generator.h):
# a title, a layout with a group and T descriptors, a marked-flag column,
# interval lengths, some marked records and some losses.
generated_input <- function(records, periods) {
  state <- 12345
  next_value <- function() {
    # The generator's 32-bit arithmetic; every product stays below 2^53.
    state <<- (state * 1664525 + 1013904223) %% 4294967296
    state %/% 256
  }
  intervals <- ifelse(seq_len(periods - 2L) %% 4L == 3L, "0.5", "1.0")
  header <- c(
    paste0("TITLE Benchmark study, ", records, " records"),
    paste0("FORMAT (T3,", periods, "(I1),T65,I5)"),
    "PRED=72",
    paste0("PERIODS=", periods),
    paste0("INTERVALS=1.0", paste0(",", intervals, collapse = ""))
  )
  lines <- character(records)
  for (n in seq_len(records)) {
    line <- rep(" ", 72L)
    first <- next_value() %% periods
    for (i in first + seq_len(periods - first) - 1L) {
      roll <- next_value() %% 100
      line[3L + i] <- if (roll < 35) "1" else if (roll < 36) "2" else "0"
    }
    line[3L + first] <- "1"
    line[2L + seq_len(first)] <- "0"
    frequency <- 1 + next_value() %% 20
    if (next_value() %% 25 == 0) frequency <- -frequency
    f <- strsplit(format(frequency), "")[[1L]]
    line[69L - length(f) + seq_along(f)] <- f
    if (next_value() %% 10 == 0) line[72L] <- "M"
    lines[n] <- paste(line, collapse = "")
  }
  charToRaw(paste0(c(header, lines), "\n", collapse = ""))
}
