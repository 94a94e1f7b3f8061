# What converting through R costs over the conversion itself: the largest
# input (32000 records over 60 periods, as the project's benchmarks generate
# it), converted by obrantis_convert() from its bytes held in R and from a
# file, against the same conversion timed in C++ inside the package. Run in
# r/ with the package installed: Rscript bench/convert_bench.R [conversions]
library(obrantis)
source(file.path("tests", "testthat", "helper-generated-input.R"))

conversions <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(conversions)) conversions <- 200L
rounds <- 5L
input <- generated_input(32000L, 60L)
file <- tempfile(fileext = ".txt")
writeBin(input, file)

# Seconds per conversion: `conversions` of them in a row, the best of five
# rounds, the one least disturbed by the rest of the machine.
per_conversion <- function(convert_all) {
  min(vapply(seq_len(rounds), function(round) {
    start <- proc.time()[["elapsed"]]
    convert_all()
    (proc.time()[["elapsed"]] - start) / conversions
  }, numeric(1)))
}
in_cpp <- min(vapply(seq_len(rounds), function(round) obrantis:::convert_seconds(input, conversions), numeric(1)))
from_bytes <- per_conversion(function() for (i in seq_len(conversions)) obrantis_convert(text = input))
from_file <- per_conversion(function() for (i in seq_len(conversions)) obrantis_convert(file))
unlink(file)

cat(sprintf("input: 32000 records, 60 periods, %.2f MB; %d conversions, best of %d rounds\n",
            length(input) / 1e6, conversions, rounds))
cat(sprintf("%-34s %7.3f ms\n", "convert() in C++", 1000 * in_cpp))
cat(sprintf("%-34s %7.3f ms  %.2f times C++\n", "obrantis_convert(text = bytes)", 1000 * from_bytes,
            from_bytes / in_cpp))
cat(sprintf("%-34s %7.3f ms  %.2f times C++ (reading the file too)\n", "obrantis_convert(file)", 1000 * from_file,
            from_file / in_cpp))
