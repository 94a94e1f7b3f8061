# What the package costs on data held in R, against what R itself costs to
# look at the same data: 1,000,000 rows of history strings and counts through
# obrantis_histories() (the import of the columns and the conversion, in one
# call), and the same rows as an .inp file through obrantis_import() and
# obrantis_convert(), each against a plain base-R tally of the animals
# released in each period; then 10,000,000 rows of one capture each (2,000,000
# animals over 12 months: the converter takes at most 32000 distinct
# histories) through obrantis_captures(), against base R's table of the
# captures of each month. Each figure is the processor time of this R process
# (user and system), the best of three runs (one for the captures): all of it
# runs on R's one thread, and the figure does not move with what else the
# machine runs. The ratios are printed.
# Run in r/ with the package installed: Rscript bench/histories_bench.R
library(obrantis)

best <- function(f, runs = 3L) {
  min(vapply(seq_len(runs), function(i) {
    gc()
    time <- system.time(f())
    time[["user.self"]] + time[["sys.self"]]
  }, numeric(1)))
}

set.seed(1)
rows <- 1e6L
periods <- 12L
codes <- matrix(sample(c("0", "1"), rows * periods, replace = TRUE, prob = c(0.65, 0.35)), rows)
codes[cbind(seq_len(rows), sample.int(periods, rows, replace = TRUE))] <- "1"
histories <- data.frame(ch = do.call(paste0, as.data.frame(codes)), freq = sample.int(20L, rows, replace = TRUE),
                        stringsAsFactors = FALSE)
rm(codes)

# The animals caught in each period, which with no losses are those released.
tally <- function(data) {
  vapply(seq_len(periods), function(j) sum(data$freq[substr(data$ch, j, j) == "1"]), numeric(1))
}
base_r <- best(function() tally(histories))
fit <- obrantis_histories(histories, title = "benchmark")
stopifnot(all(summary(fit)$released + summary(fit)$lost == tally(histories)))
through_histories <- best(function() obrantis_histories(histories, title = "benchmark"))
named <- best(function() obrantis_histories(histories, history = "ch", count = "freq", title = "benchmark"))

inp <- tempfile(fileext = ".inp")
writeLines(paste0(histories$ch, " ", histories$freq, ";"), inp)
through_file <- best(function() obrantis_convert(obrantis_import(inp, title = "benchmark")))
unlink(inp)

cat(sprintf("%s rows of history strings and counts, %d periods, %s animals\n", format(rows, big.mark = ","),
            periods, format(sum(histories$freq), big.mark = ",")))
cat(sprintf("%-44s %7.3f s\n", "base-R tally of the released per period", base_r))
cat(sprintf("%-44s %7.3f s  %.2f of the tally\n", "obrantis_histories(data)", through_histories,
            through_histories / base_r))
cat(sprintf("%-44s %7.3f s  %.2f of the tally\n", "obrantis_histories(data, history, count)", named,
            named / base_r))
cat(sprintf("%-44s %7.3f s  %.2f of the tally\n", "obrantis_convert(obrantis_import(.inp file))", through_file,
            through_file / base_r))
rm(histories, fit)

captures <- 1e7L
animals <- 2e6L
sheet <- data.frame(id = sample.int(animals, captures, replace = TRUE),
                    date = as.Date("2020-03-01") + sample.int(364L, captures, replace = TRUE) - 1L)
months <- function(data) table(format(data$date, "%Y-%m"))
base_months <- best(function() months(sheet), runs = 1L)
through_captures <- best(function() obrantis_captures(sheet, id = "id", occasion = "date", by = "month",
                                                      title = "benchmark"), runs = 1L)
cat(sprintf("%s capture rows of %s animals, dates over 12 months\n", format(captures, big.mark = ","),
            format(animals, big.mark = ",")))
cat(sprintf("%-44s %7.3f s\n", "base-R table of the captures per month", base_months))
cat(sprintf("%-44s %7.3f s  %.2f of the table\n", "obrantis_captures(data, by = \"month\")", through_captures,
            through_captures / base_months))
